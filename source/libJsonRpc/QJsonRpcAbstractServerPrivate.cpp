// Broadcast to every connected client (see QJsonRpcAbstractServerPrivate.h).
#include "QJsonRpcAbstractServerPrivate.h"

#include "QJsonRpcSocket.h"

QJsonRpcAbstractServerPrivate::~QJsonRpcAbstractServerPrivate() = default;

void QJsonRpcAbstractServerPrivate::_q_notifyConnectedClients(const QJsonRpcMessage& message) {
    // qAsConst keeps the loop from detaching, and so copying, the list if it is shared.
    for (QJsonRpcSocket* client : qAsConst(clients)) {
        client->notify(message);
    }
}

void QJsonRpcAbstractServerPrivate::_q_notifyConnectedClients(const QString& method,
                                                              const QJsonArray& params) {
    // The message is built once and passed to the other overload, so both forms reach the clients
    // in the same way.
    _q_notifyConnectedClients(QJsonRpcMessage::createNotification(method, params));
}
