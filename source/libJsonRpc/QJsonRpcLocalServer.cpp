// The local-socket JSON-RPC server; see the header.
//
// Client bookkeeping: each accepted QLocalSocket and its QJsonRpcSocket are children
// of the server, listed from acceptance until the client leaves. When it leaves, the
// JSON-RPC socket is freed at once unless a message from it is being dispatched;
// then the provider frees it when that dispatch ends. Deletion is always deferred.
#include "QJsonRpcLocalServer.h"

#include <unistd.h>

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QLocalSocket>

#include "FrameBudget.h"
#include "JsonRpcDebug.h"
#include "LocalPeer.h"
#include "QJsonRpcAbstractServerPrivate.h"
#include "QJsonRpcService.h"
#include "QJsonRpcSocket.h"
#include "log/Logger.h"
#include "service/PeerUid.h"

class QJsonRpcLocalServerPrivate : public QJsonRpcAbstractServerPrivate {
public:
    QHash<QLocalSocket*, QJsonRpcSocket*> sockets;  // accepted socket -> its JSON-RPC socket
    // Shared with the clients' sockets, which may outlive this part (deferred deletion).
    std::shared_ptr<CFrameBudget> budget = std::make_shared<CFrameBudget>();
};

QJsonRpcLocalServer::QJsonRpcLocalServer(QObject* parent)
    : QLocalServer(parent), d(std::make_unique<QJsonRpcLocalServerPrivate>()) {}

QJsonRpcLocalServer::~QJsonRpcLocalServer() {
    for (QLocalSocket* local : d->sockets.keys()) {
        local->disconnect(this);
        local->flush();
        local->deleteLater();
    }
    d->sockets.clear();
    for (QJsonRpcSocket* client : qAsConst(d->clients)) {
        client->disconnect(this);
        client->deleteLater();
    }
    d->clients.clear();
}

bool QJsonRpcLocalServer::addService(QJsonRpcService* service) {
    if (!QJsonRpcServiceProvider::addService(service)) {
        return false;
    }
    connect(service, qOverload<const QJsonRpcMessage&>(&QJsonRpcService::notifyConnectedClients),
            this, qOverload<const QJsonRpcMessage&>(&QJsonRpcLocalServer::notifyConnectedClients));
    connect(
        service,
        qOverload<const QString&, const QJsonArray&>(&QJsonRpcService::notifyConnectedClients),
        this,
        qOverload<const QString&, const QJsonArray&>(&QJsonRpcLocalServer::notifyConnectedClients));
    return true;
}

bool QJsonRpcLocalServer::removeService(QJsonRpcService* service) {
    QJsonRpcService* registered = registeredService(service);
    if (!QJsonRpcServiceProvider::removeService(service)) {
        return false;
    }
    disconnect(registered, nullptr, this, nullptr);
    return true;
}

int QJsonRpcLocalServer::connectedClientCount() const {
    return d->clients.size();
}

const CFrameBudget& QJsonRpcLocalServer::frameBudget() const {
    return *d->budget;
}

bool QJsonRpcLocalServer::listenUserOnly(const QString& socketPath) {
    if (IsLocalServerAlive(socketPath)) {
        SX_LOG(QStringLiteral("A server is listening on %1 already; this one does not serve")
                   .arg(socketPath));
        return false;
    }
    // Listening replaces whatever is at the path: only a socket file nobody answers
    // on (left by a server that died) may go.
    if (QFileInfo::exists(socketPath) || QFileInfo(socketPath).isSymLink()) {
        if (!IsSocketFile(socketPath)) {
            SX_LOG(QStringLiteral("Could not listen on %1: a file that is no socket is there")
                       .arg(socketPath));
            return false;
        }
        QLocalServer::removeServer(socketPath);
    }
    setSocketOptions(QLocalServer::UserAccessOption);
    if (!listen(socketPath)) {
        SX_LOG(QStringLiteral("Could not listen on %1: %2").arg(socketPath, errorString()));
        return false;
    }
    return true;
}

void QJsonRpcLocalServer::notifyConnectedClients(const QJsonRpcMessage& message) {
    d->_q_notifyConnectedClients(message);
}

void QJsonRpcLocalServer::notifyConnectedClients(const QString& method, const QJsonArray& params) {
    d->_q_notifyConnectedClients(method, params);
}

void QJsonRpcLocalServer::incomingConnection(quintptr socketDescriptor) {
    const int descriptor = static_cast<int>(socketDescriptor);
    if (!IsPeerOwnUid(descriptor)) {
        SX_LOG(QStringLiteral("Refused a connection on %1 from uid %2")
                   .arg(fullServerName(), QString::number(PeerUid(descriptor))));
        ::close(descriptor);
        return;
    }
    auto* local = new QLocalSocket(this);
    if (!local->setSocketDescriptor(socketDescriptor, QLocalSocket::ConnectedState,
                                    QIODevice::ReadWrite)) {
        if (JsonRpcDebugEnabled()) {
            qDebug() << "virtual void QJsonRpcLocalServer::incomingConnection(quintptr)"
                     << "nextPendingConnection is null";
        }
        ::close(descriptor);
        local->deleteLater();
        return;
    }
    auto* client = new QJsonRpcSocket(local, this);
    client->setFrameBudget(d->budget);
    connect(client, &QJsonRpcSocket::messageReceived, this,
            &QJsonRpcLocalServer::_q_processMessage);
    d->clients.append(client);
    connect(local, &QLocalSocket::disconnected, this, &QJsonRpcLocalServer::_q_clientDisconnected);
    d->sockets.insert(local, client);
    // The provider may free the socket after a dispatch: it then leaves the lists.
    // Compared by address only: the object is already being destroyed.
    connect(client, &QObject::destroyed, this, [this, client] {
        d->clients.removeAll(client);
        d->sockets.remove(d->sockets.key(client));
    });
    emit clientConnected();
}

void QJsonRpcLocalServer::_q_clientDisconnected() {
    auto* local = qobject_cast<QLocalSocket*>(sender());
    if (local == nullptr) {
        if (JsonRpcDebugEnabled()) {
            qDebug() << "void QJsonRpcLocalServer::_q_clientDisconnected()"
                     << "called with invalid socket";
        }
        return;
    }
    local->disconnect(this);  // close() below must not bring us here again
    local->close();
    local->deleteLater();
    QJsonRpcSocket* client = d->sockets.take(local);
    if (client == nullptr) {
        return;
    }
    d->clients.removeAll(client);
    // A dispatch still running on it frees it when it ends (the provider).
    if (!isDispatching(client)) {
        client->disconnect(this);
        client->deleteLater();
    }
    emit clientDisconnected();
}

void QJsonRpcLocalServer::_q_processMessage(const QJsonRpcMessage& message) {
    auto* client = qobject_cast<QJsonRpcSocket*>(sender());
    if (client == nullptr) {
        if (JsonRpcDebugEnabled()) {
            qDebug() << "void QJsonRpcLocalServer::_q_processMessage(const QJsonRpcMessage&)"
                     << "called without service socket";
        }
        return;
    }
    processMessage(client, message);
}
