// JSON-RPC over HTTP (see QJsonRpcHttpServer.h).
//
// Threads: the server's thread accepts each connection and hands its descriptor to
// an I/O thread (HttpIoThreads.h), where an HTTP socket reads, checks and answers
// it. The services stay on the server's thread with each connection's JSON-RPC
// endpoint, which answers through an answer device (HttpAnswerDevice.h); requests,
// answers and the client's leaving cross between the two threads as queued signals.
//
// Bookkeeping: each connection's answer device and endpoint, children of the
// server, are paired in the connection map until the client leaves. Then the
// device is closed and freed later, and the endpoint with it unless its request is
// still being served (the provider frees it when that ends). The HTTP socket frees
// itself on its thread once its connection has ended.
#include "http/QJsonRpcHttpServer.h"

#include <unistd.h>

#include <QDebug>
#include <QHash>
#include <memory>
#include <utility>

#include "JsonRpcDebug.h"
#include "QJsonRpcAbstractServerPrivate.h"
#include "http/HttpAnswerDevice.h"
#include "http/HttpIoThreads.h"
#include "http/QJsonRpcHttpServerRpcSocket.h"
#include "http/QJsonRpcHttpServerSocket.h"
#include "http/TcpOwnerTable.h"
#include "log/ClientText.h"
#include "log/Logger.h"

class QJsonRpcHttpServerPrivate : public QJsonRpcAbstractServerPrivate {
public:
    QHash<CHttpAnswerDevice*, QJsonRpcHttpServerRpcSocket*> connections;
    QSslConfiguration sslConfiguration;  // null: plain HTTP
    QStringList allowedOrigins;
    CHttpIoThreads ioThreads;  // declared last: stopped first
};

namespace {

// An accepted descriptor on its way to an I/O thread: closed if the thread ends
// before it takes it over.
class PendingDescriptor {
public:
    explicit PendingDescriptor(qintptr descriptor) : m_descriptor(descriptor) {}
    ~PendingDescriptor() {
        if (m_descriptor >= 0) {
            ::close(static_cast<int>(m_descriptor));
        }
    }
    PendingDescriptor(const PendingDescriptor&) = delete;
    PendingDescriptor& operator=(const PendingDescriptor&) = delete;

    qintptr Take() { return std::exchange(m_descriptor, -1); }

private:
    qintptr m_descriptor;
};

// What an I/O thread needs to serve one accepted connection.
struct ConnectionSetup {
    std::shared_ptr<PendingDescriptor> descriptor;
    QSslConfiguration sslConfiguration;
    QStringList allowedOrigins;
    CHttpAnswerDevice* pDevice = nullptr;
};

// Only the user's own programs are served: another user's process on this machine
// could otherwise read documents through the interface. The owner is the uid of the
// client's end of the connection, whose local end is the peer as we see it.
bool IsOwnUsersConnection(const QAbstractSocket& socket) {
    const std::optional<uid_t> owner = CTcpOwnerTable::FindSystemOwner(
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

// Links the socket to its answer device: requests and the end go to the server's
// thread, answers come back (all queued, the two live on different threads).
void LinkToDevice(QJsonRpcHttpServerSocket* socket, CHttpAnswerDevice* device) {
    QObject::connect(socket, &QJsonRpcHttpServerSocket::messageReceived, device,
                     &CHttpAnswerDevice::messageReceived);
    QObject::connect(socket, &QObject::destroyed, device, &CHttpAnswerDevice::clientLeft);
    QObject::connect(device, &CHttpAnswerDevice::answerWritten, socket,
                     &QJsonRpcHttpServerSocket::writeAnswer);
}

// On the I/O thread: takes the connection over and refuses it where it must be.
void ServeConnection(const ConnectionSetup& setup, QObject* context) {
    auto* socket = new QJsonRpcHttpServerSocket(context);
    LinkToDevice(socket, setup.pDevice);
    const qintptr descriptor = setup.descriptor->Take();
    if (!socket->setSocketDescriptor(descriptor)) {
        if (JsonRpcDebugEnabled()) {
            qDebug() << Q_FUNC_INFO << "unable to set socket descriptor";
        }
        ::close(static_cast<int>(descriptor));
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
    if (!setup.sslConfiguration.isNull()) {
        socket->setSslConfiguration(setup.sslConfiguration);
        socket->startServerEncryption();
    }
    socket->setAllowedOrigins(setup.allowedOrigins);
    if (!IsOwnUsersConnection(*socket)) {
        socket->refuse(403);
    }
}

}  // namespace

QJsonRpcHttpServer::QJsonRpcHttpServer(QObject* parent)
    : QTcpServer(parent), d(std::make_unique<QJsonRpcHttpServerPrivate>()) {}

QJsonRpcHttpServer::~QJsonRpcHttpServer() {
    // Open connections end with their I/O threads; their devices and endpoints go
    // with the server as its children and must not call back.
    d->ioThreads.Stop();
    for (auto it = d->connections.constBegin(); it != d->connections.constEnd(); ++it) {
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
    auto* device = new CHttpAnswerDevice(this);
    connect(device, &CHttpAnswerDevice::clientLeft, this,
            &QJsonRpcHttpServer::_q_socketDisconnected);
    connect(device, &CHttpAnswerDevice::messageReceived, this,
            &QJsonRpcHttpServer::processIncomingMessage);
    auto* endpoint = new QJsonRpcHttpServerRpcSocket(device, this);
    d->connections.insert(device, endpoint);
    // The provider frees an endpoint whose client left during its call.
    connect(endpoint, &QObject::destroyed, this, [this, device](QObject* gone) {
        if (d->connections.value(device) == gone) {
            d->connections.remove(device);
        }
    });
    ConnectionSetup setup;
    setup.descriptor = std::make_shared<PendingDescriptor>(socketDescriptor);
    setup.sslConfiguration = d->sslConfiguration;
    setup.allowedOrigins = d->allowedOrigins;
    setup.pDevice = device;
    d->ioThreads.Run([setup](QObject* context) { ServeConnection(setup, context); });
}

void QJsonRpcHttpServer::processIncomingMessage(const QJsonRpcMessage& message) {
    auto* device = qobject_cast<CHttpAnswerDevice*>(sender());
    QJsonRpcHttpServerRpcSocket* endpoint = d->connections.value(device);
    if (endpoint == nullptr) {
        return;
    }
    processMessage(endpoint, message);
}

void QJsonRpcHttpServer::_q_socketDisconnected() {
    auto* device = qobject_cast<CHttpAnswerDevice*>(sender());
    if (device == nullptr) {
        return;
    }
    device->disconnect(this);
    device->close();  // the endpoint turns invalid: a late answer goes nowhere
    QJsonRpcHttpServerRpcSocket* endpoint = d->connections.take(device);
    if (endpoint != nullptr && !isDispatching(endpoint)) {
        endpoint->disconnect(this);
        endpoint->deleteLater();
    }
    device->deleteLater();
}
