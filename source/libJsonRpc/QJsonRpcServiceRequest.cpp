// A kept request and its delayed answer; see the header.
#include "QJsonRpcServiceRequest.h"

#include <QDebug>
#include <QMetaObject>
#include <QPointer>

#include "JsonRpcDebug.h"
#include "QJsonRpcAbstractSocket.h"
#include "QJsonRpcServicePrivate.h"

// Keeps a request together with the socket it came on, so that an answer can be sent after the
// handler has returned. Copies of the handle share this data. Both respond overloads end in a call
// of the socket's notify, and the one taking a value first wraps it into a response to the kept
// request.
class QJsonRpcServiceRequestPrivate : public QSharedData {
public:
    QJsonRpcMessage request;
    QPointer<QJsonRpcAbstractSocket> socket;
};

QJsonRpcServiceRequest::QJsonRpcServiceRequest() : d(new QJsonRpcServiceRequestPrivate) {}

QJsonRpcServiceRequest::QJsonRpcServiceRequest(const QJsonRpcMessage& request,
                                               QJsonRpcAbstractSocket* socket)
    : d(new QJsonRpcServiceRequestPrivate) {
    d->request = request;
    d->socket = socket;
}

QJsonRpcServiceRequest::QJsonRpcServiceRequest(const QJsonRpcServiceRequest& other) = default;
QJsonRpcServiceRequest& QJsonRpcServiceRequest::operator=(const QJsonRpcServiceRequest& other) =
    default;
QJsonRpcServiceRequest::~QJsonRpcServiceRequest() = default;

bool QJsonRpcServiceRequest::isValid() const {
    return d->request.isValid() && !d->socket.isNull();
}

QJsonRpcMessage QJsonRpcServiceRequest::request() const {
    return d->request;
}

QJsonRpcAbstractSocket* QJsonRpcServiceRequest::socket() const {
    return d->socket.data();
}

// Calls notify by name, so renaming that slot would fail only at run time. A queued call copies
// the message, which needs its meta-type registered. True means the call was made or queued, not
// that the client received anything.
bool QJsonRpcServiceRequest::respond(const QJsonRpcMessage& response) {
    QJsonRpcAbstractSocket* socket = d->socket.data();
    if (socket == nullptr) {
        if (JsonRpcDebugEnabled()) {
            qDebug() << "bool QJsonRpcServiceRequest::respond(const QJsonRpcMessage&)"
                     << "socket was closed";
        }
        return false;
    }
    // Queued when called from another thread than the socket's.
    return QMetaObject::invokeMethod(socket, "notify", Qt::AutoConnection,
                                     Q_ARG(QJsonRpcMessage, response));
}

// Takes the value by copy because the conversion may change it in place. The socket is checked
// first, which spares converting a result nobody can receive.
bool QJsonRpcServiceRequest::respond(QVariant value) {
    if (d->socket.isNull()) {
        if (JsonRpcDebugEnabled()) {
            qDebug() << "bool QJsonRpcServiceRequest::respond(QVariant)"
                     << "socket was closed";
        }
        return false;
    }
    return respond(d->request.createResponse(QJsonRpcServicePrivate::convertReturnValue(value)));
}
