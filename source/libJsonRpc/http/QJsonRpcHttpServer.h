// JSON-RPC 2.0 over HTTP/1.1: a TCP server (TLS when a configuration is set) that
// serves one request per connection. Each request body is one JSON-RPC message,
// handed to the registered services (QJsonRpcServiceProvider); the one JSON text
// they write back is the reply's body, after which the connection closes. CORS
// preflights (OPTIONS) are answered and nothing is dispatched for them.
//
// The owner registers its services, then listens on loopback only:
// listen(QHostAddress::LocalHost, HttpServerPort()) (HttpLimits.h); a connection
// from any address that is not loopback is refused. A loopback connection whose
// client socket belongs to another user, or to no user the kernel's socket tables
// name (TcpOwnerTable.h), is answered 403 and closed. Requests and replies are
// described in HttpRequestRules.h and HttpReplies.h, a connection's course in
// QJsonRpcHttpServerSocket.h. HTTP cannot push: there are no connected clients and
// broadcasts do nothing.
// Lives on one thread with its services, driven by its event loop; each connection
// is read, parsed and answered on one of a few I/O threads (HttpIoThreads.h), and
// only its JSON-RPC message and answer cross to and from the server's thread.
#pragma once

#include <QJsonArray>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <memory>

#include "QJsonRpcAbstractServer.h"
#include "QJsonRpcMessage.h"

class QJsonRpcHttpServerPrivate;

class QJsonRpcHttpServer : public QTcpServer, public QJsonRpcAbstractServer {
    Q_OBJECT
public:
    explicit QJsonRpcHttpServer(QObject* parent = nullptr);
    ~QJsonRpcHttpServer() override;

    // Applies to connections accepted afterwards; null (plain HTTP) by default.
    QSslConfiguration sslConfiguration() const;
    void setSslConfiguration(const QSslConfiguration& config);

    // Origins (such as "http://localhost:8000") whose pages may read the answers:
    // their requests' replies carry Access-Control-Allow-Origin. None by default.
    // Applies to connections accepted afterwards.
    QStringList allowedOrigins() const;
    void setAllowedOrigins(const QStringList& origins);

    int connectedClientCount() const override;  // always 0

Q_SIGNALS:
    void clientConnected();  // never emitted
    void clientDisconnected();

public Q_SLOTS:
    void notifyConnectedClients(const QJsonRpcMessage& message) override;  // do nothing
    void notifyConnectedClients(const QString& method, const QJsonArray& params) override;

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private Q_SLOTS:
    void processIncomingMessage(const QJsonRpcMessage& message);
    void _q_socketDisconnected();

private:
    std::unique_ptr<QJsonRpcHttpServerPrivate> d;
};
