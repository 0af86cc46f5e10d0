// Private part shared by the servers: the JSON-RPC socket of every connected client,
// in order of connection, and the broadcast to all of them. Thread of the server.
#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

#include "QJsonRpcMessage.h"

class QJsonRpcSocket;

class QJsonRpcAbstractServerPrivate {
public:
    virtual ~QJsonRpcAbstractServerPrivate();

    // Writes the message to every client, in list order.
    void _q_notifyConnectedClients(const QJsonRpcMessage& message);
    // Writes a notification built from method and params to every client.
    void _q_notifyConnectedClients(const QString& method, const QJsonArray& params);

    QList<QJsonRpcSocket*> clients;
};
