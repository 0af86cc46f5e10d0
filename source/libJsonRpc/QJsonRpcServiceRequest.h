// One request as a service received it, kept so that the service can answer later
// (a delayed response): the message and a guarded pointer to the socket it came on.
// An implicitly shared value. respond() may be called from any thread: it reaches
// the socket through a queued call when the socket lives elsewhere.
#pragma once

#include <QSharedDataPointer>
#include <QVariant>

#include "QJsonRpcMessage.h"

class QJsonRpcAbstractSocket;
class QJsonRpcServiceRequestPrivate;

class QJsonRpcServiceRequest {
public:
    QJsonRpcServiceRequest();
    QJsonRpcServiceRequest(const QJsonRpcMessage& request, QJsonRpcAbstractSocket* socket);
    QJsonRpcServiceRequest(const QJsonRpcServiceRequest& other);
    QJsonRpcServiceRequest& operator=(const QJsonRpcServiceRequest& other);
    ~QJsonRpcServiceRequest();

    // The message is valid and its socket still exists.
    bool isValid() const;
    QJsonRpcMessage request() const;
    // Null once the socket has been destroyed.
    QJsonRpcAbstractSocket* socket() const;

    // Sends the message through the socket; false when the socket is gone.
    bool respond(const QJsonRpcMessage& response);
    // Answers the request with value as its result; false when the socket is gone.
    bool respond(QVariant value);

private:
    QSharedDataPointer<QJsonRpcServiceRequestPrivate> d;
};
