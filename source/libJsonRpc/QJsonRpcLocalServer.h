// A JSON-RPC server on a local (Unix domain) socket: wraps every accepted
// connection in a QJsonRpcSocket, routes each message received on it to the
// registered services (QJsonRpcServiceProvider), keeps the connected clients for
// broadcasts, and frees a client's sockets when it leaves.
// Only peers running as our own user are served: a connection from another uid is
// closed at once. listenUserOnly() is the way to listen: user-only access, and a
// live server of the same name keeps its socket.
// The clients share one budget of unfinished documents (CFrameBudget): a client
// whose unfinished document would pass it loses its connection, the others go on.
// Lives on one thread with its sockets and services, driven by its event loop.
#pragma once

#include <QJsonArray>
#include <QLocalServer>
#include <QString>
#include <memory>

#include "QJsonRpcAbstractServer.h"
#include "QJsonRpcMessage.h"

class CFrameBudget;
class QJsonRpcLocalServerPrivate;
class QJsonRpcService;

class QJsonRpcLocalServer : public QLocalServer, public QJsonRpcAbstractServer {
    Q_OBJECT
public:
    explicit QJsonRpcLocalServer(QObject* parent = nullptr);
    ~QJsonRpcLocalServer() override;

    // The provider's registration, plus the service's broadcasts to our clients.
    bool addService(QJsonRpcService* service) override;
    bool removeService(QJsonRpcService* service) override;

    int connectedClientCount() const override;

    // The unfinished documents its clients hold together, and their limit.
    const CFrameBudget& frameBudget() const;

    // Listens on socketPath with access for our user only. When a server answers on
    // that path already, logs it and returns false without touching its socket (this
    // server then runs without serving); a socket file nobody answers on is stale and
    // replaced. Failures to listen are logged with errorString().
    bool listenUserOnly(const QString& socketPath);

Q_SIGNALS:
    void clientConnected();
    void clientDisconnected();

public Q_SLOTS:
    // Writes the message, or a notification of method and params, to every client in
    // order of connection.
    void notifyConnectedClients(const QJsonRpcMessage& message);
    void notifyConnectedClients(const QString& method, const QJsonArray& params);

protected:
    void incomingConnection(quintptr socketDescriptor) override;

private Q_SLOTS:
    void _q_clientDisconnected();
    void _q_processMessage(const QJsonRpcMessage& message);

private:
    std::unique_ptr<QJsonRpcLocalServerPrivate> d;
};
