// JSON-RPC over HTTP (see QJsonRpcHttpServer.h).
//
// Bookkeeping: each accepted connection is an HTTP socket and its JSON-RPC endpoint,
// both children of the server, paired in the socket map until the client leaves.
// Then the endpoint is freed at once unless its request is still being served (the
// provider frees it when that ends) and the HTTP socket once its read handler has
// returned. Deletion is always deferred.
#include "http/QJsonRpcHttpServer.h"

#include <unistd.h>

#include <QDebug>
#include <QHash>

#include "JsonRpcDebug.h"
#include "QJsonRpcAbstractServerPrivate.h"
#include "http/QJsonRpcHttpServerRpcSocket.h"
#include "http/QJsonRpcHttpServerSocket.h"
#include "http/TcpOwnerTable.h"
#include "log/ClientText.h"
#include "log/Logger.h"

class QJsonRpcHttpServerPrivate : public QJsonRpcAbstractServerPrivate {
public:
    QHash<QJsonRpcHttpServerSocket*, QJsonRpcHttpServerRpcSocket*> sockets;
    QSslConfiguration sslConfiguration;  // null: plain HTTP
    QStringList allowedOrigins;
};

namespace {

// Only the user's own programs are served: another user's process on this machine
// could otherwise read documents through the interface. The owner is the uid of the
// client's end of the connection, whose local end is the peer as we see it.
bool IsOwnUsersConnection(const QAbstractSocket& socket) {
    const std::optional<uid_t> owner = CTcpOwnerTable::ReadSystemTables().FindOwner(
        socket.peerAddress(), socket.peerPort(), socket.localAddress(), socket.localPort());
    if (owner && *owner == ::getuid()) {
        return true;
    }
    const QString client =
        QStringLiteral("%1 port %2").arg(socket.peerAddress().toString()).arg(socket.peerPort());
    const QString owned = owner ? QStringLiteral("belongs to uid %1").arg(*owner)
                                : QStringLiteral("has no owner in the socket tables");
    SX_LOG(QStringLiteral("Refused an HTTP connection from %1: its socket %2.")
               .arg(ClientTextForLog(client), owned));
    return false;
}

}  // namespace

QJsonRpcHttpServer::QJsonRpcHttpServer(QObject* parent)
    : QTcpServer(parent), d(std::make_unique<QJsonRpcHttpServerPrivate>()) {}

QJsonRpcHttpServer::~QJsonRpcHttpServer() {
    // Open connections go with the server as its children; they must not call back.
    for (auto it = d->sockets.constBegin(); it != d->sockets.constEnd(); ++it) {
        it.key()->disconnect(this);
        it.value()->disconnect(this);
    }
}

QSslConfiguration QJsonRpcHttpServer::sslConfiguration() const {
    return d->sslConfiguration;
}

void QJsonRpcHttpServer::setSslConfiguration(const QSslConfiguration& config) {
    d->sslConfiguration = config;
}

QStringList QJsonRpcHttpServer::allowedOrigins() const {
    return d->allowedOrigins;
}

void QJsonRpcHttpServer::setAllowedOrigins(const QStringList& origins) {
    d->allowedOrigins = origins;
}

int QJsonRpcHttpServer::connectedClientCount() const {
    return 0;
}

void QJsonRpcHttpServer::notifyConnectedClients(const QJsonRpcMessage& message) {
    Q_UNUSED(message)
}

void QJsonRpcHttpServer::notifyConnectedClients(const QString& method, const QJsonArray& params) {
    Q_UNUSED(method)
    Q_UNUSED(params)
}

void QJsonRpcHttpServer::incomingConnection(qintptr socketDescriptor) {
    auto* socket = new QJsonRpcHttpServerSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        if (JsonRpcDebugEnabled()) {
            qDebug() << Q_FUNC_INFO << "unable to set socket descriptor";
        }
        ::close(static_cast<int>(socketDescriptor));
        socket->deleteLater();
        return;
    }
    if (!socket->peerAddress().isLoopback()) {
        SX_LOG(QStringLiteral("Refused an HTTP connection from %1")
                   .arg(socket->peerAddress().toString()));
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (!d->sslConfiguration.isNull()) {
        socket->setSslConfiguration(d->sslConfiguration);
        socket->startServerEncryption();
    }
    socket->setAllowedOrigins(d->allowedOrigins);
    connect(socket, &QAbstractSocket::disconnected, this,
            &QJsonRpcHttpServer::_q_socketDisconnected);
    connect(socket, &QJsonRpcHttpServerSocket::messageReceived, this,
            &QJsonRpcHttpServer::processIncomingMessage);
    auto* endpoint = new QJsonRpcHttpServerRpcSocket(socket, this);
    d->sockets.insert(socket, endpoint);
    // The provider frees an endpoint whose client left during its call.
    connect(endpoint, &QObject::destroyed, this, [this, socket](QObject* gone) {
        if (d->sockets.value(socket) == gone) {
            d->sockets.remove(socket);
        }
    });
    if (!IsOwnUsersConnection(*socket)) {
        socket->refuse(403);
    }
}

void QJsonRpcHttpServer::processIncomingMessage(const QJsonRpcMessage& message) {
    auto* socket = qobject_cast<QJsonRpcHttpServerSocket*>(sender());
    QJsonRpcHttpServerRpcSocket* endpoint = d->sockets.value(socket);
    if (endpoint == nullptr) {
        return;
    }
    processMessage(endpoint, message);
}

void QJsonRpcHttpServer::_q_socketDisconnected() {
    auto* socket = qobject_cast<QJsonRpcHttpServerSocket*>(sender());
    if (socket == nullptr) {
        return;
    }
    socket->disconnect(this);  // close() below must not bring us here again
    socket->close();
    QJsonRpcHttpServerRpcSocket* endpoint = d->sockets.take(socket);
    if (endpoint != nullptr && !isDispatching(endpoint)) {
        endpoint->disconnect(this);
        endpoint->deleteLater();
    }
    socket->deleteWhenIdle();
}
