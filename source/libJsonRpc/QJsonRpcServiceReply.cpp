// The pending answer of one request (see QJsonRpcServiceReply.h).
#include "QJsonRpcServiceReply.h"

// Stores a request and its answer for the socket classes, which fill both in through the private
// setters.
class QJsonRpcServiceReplyPrivate {
public:
    QJsonRpcMessage request;
    QJsonRpcMessage response;
};

QJsonRpcServiceReply::QJsonRpcServiceReply(QObject* parent)
    : QObject(parent), d_ptr(std::make_unique<QJsonRpcServiceReplyPrivate>()) {}

QJsonRpcServiceReply::~QJsonRpcServiceReply() = default;

QJsonRpcMessage QJsonRpcServiceReply::request() const {
    return d_ptr->request;
}

QJsonRpcMessage QJsonRpcServiceReply::response() const {
    return d_ptr->response;
}

void QJsonRpcServiceReply::setRequest(const QJsonRpcMessage& request) {
    d_ptr->request = request;
}

// Only stores the answer and emits nothing; finished() must follow it, because a blocking caller
// reads the response once that signal ends its wait.
void QJsonRpcServiceReply::setResponse(const QJsonRpcMessage& response) {
    d_ptr->response = response;
}
