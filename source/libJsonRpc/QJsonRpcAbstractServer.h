// The interface of a JSON-RPC server: a service provider that keeps its connected
// clients and can send one message to all of them. The concrete servers (local
// socket, HTTP) own a private part derived from QJsonRpcAbstractServerPrivate that
// holds the client list. Thread of the server.
#pragma once

#include <QJsonArray>
#include <QString>

#include "QJsonRpcMessage.h"
#include "QJsonRpcServiceProvider.h"

class QJsonRpcAbstractServer : public QJsonRpcServiceProvider {
public:
    ~QJsonRpcAbstractServer() override;

    virtual int connectedClientCount() const = 0;
    virtual void clientConnected() = 0;     // a signal in the concrete servers
    virtual void clientDisconnected() = 0;  // a signal in the concrete servers
    virtual void notifyConnectedClients(const QJsonRpcMessage& message) = 0;
    virtual void notifyConnectedClients(const QString& method, const QJsonArray& params) = 0;
};
