// The pending answer of one request sent with QJsonRpcSocket::sendMessage: holds the
// request and, once it has come, the answer (a Response or an Error), and signals
// finished() once when the answer is stored. Made without a parent; the caller that
// gets it owns and deletes it. Thread of the socket that made it.
#pragma once

#include <QObject>
#include <memory>

#include "QJsonRpcMessage.h"

class QJsonRpcServiceReplyPrivate;

class QJsonRpcServiceReply : public QObject {
    Q_OBJECT
public:
    explicit QJsonRpcServiceReply(QObject* parent = nullptr);
    ~QJsonRpcServiceReply() override;

    QJsonRpcMessage request() const;
    QJsonRpcMessage response() const;  // Invalid until the answer arrived

Q_SIGNALS:
    void finished();

private:
    friend class QJsonRpcSocket;
    friend class QJsonRpcSocketPrivate;
    void setRequest(const QJsonRpcMessage& request);
    void setResponse(const QJsonRpcMessage& response);

    std::unique_ptr<QJsonRpcServiceReplyPrivate> d_ptr;
};
