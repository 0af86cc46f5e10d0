// Service registry and message routing; see the header.
#include "QJsonRpcServiceProvider.h"

#include <QDebug>
#include <QHash>
#include <QMetaClassInfo>
#include <QObjectCleanupHandler>
#include <QPointer>

#include "JsonRpcDebug.h"
#include "QJsonRpcAbstractSocket.h"
#include "QJsonRpcService.h"
#include "QJsonRpcServicePrivate.h"

// Routes JSON-RPC messages to services found by name and sends back what they return. addService
// derives the name, builds the service's method cache and stores a guarded pointer; processMessage
// later hands requests and notifications to route, which looks the service up, dispatches and
// answers on the same socket. A handler may nest further calls or lose its client meanwhile, so a
// count of running dispatches per socket decides who frees it: a server asks isDispatching, and
// the outermost route frees a socket that has become invalid.
class QJsonRpcServiceProviderPrivate {
public:
    static QByteArray serviceName(QJsonRpcService* service);
    void route(QJsonRpcAbstractSocket* socket, const QJsonRpcMessage& message);

    // Guarded: a service destroyed while registered reads as absent.
    QHash<QByteArray, QPointer<QJsonRpcService>> services;
    // Registered services that had no parent: deleted with the provider.
    QObjectCleanupHandler cleanupHandler;
    // Sockets with a dispatch running, and how many (calls may nest).
    QHash<QJsonRpcAbstractSocket*, int> dispatching;
};

namespace {

void DebugLine(const char* function, const QString& text) {
    if (JsonRpcDebugEnabled()) {
        qDebug() << function << text;
    }
}

QJsonRpcMessage ErrorFor(const QJsonRpcMessage& message, QJsonRpc::ErrorCode code,
                         const QString& text) {
    return message.createErrorResponse(code, text, QJsonValue(QJsonValue::Null));
}

}  // namespace

// The scan covers inherited class infos too. Without a match the class name is lowered, so a class
// Foo::Bar serves as "foo::bar". An empty class info value is returned as it is, and addService
// refuses it.
QByteArray QJsonRpcServiceProviderPrivate::serviceName(QJsonRpcService* service) {
    const QMetaObject* meta = service->metaObject();
    for (int i = 0; i < meta->classInfoCount(); ++i) {
        const QMetaClassInfo info = meta->classInfo(i);
        if (qstrcmp(info.name(), "serviceName") == 0) {
            return QByteArray(info.value());
        }
    }
    return QByteArray(meta->className()).toLower();
}

void QJsonRpcServiceProviderPrivate::route(QJsonRpcAbstractSocket* socket,
                                           const QJsonRpcMessage& message) {
    const bool isRequest = message.type() == QJsonRpcMessage::Request;
    const QString methodText = message.method();
    // The last dot splits, so "a.b.sum" goes to service "a.b". Text with no dot, or only a leading
    // one, gives an empty name and finds no service.
    const int dot = methodText.lastIndexOf(QLatin1Char('.'));
    const QByteArray name = dot < 0 ? QByteArray() : methodText.left(dot).toLatin1();
    QJsonRpcService* service = name.isEmpty() ? nullptr : services.value(name).data();
    if (service == nullptr) {
        if (isRequest) {
            socket->notify(
                ErrorFor(message, QJsonRpc::MethodNotFound,
                         QStringLiteral("service '%1' not found").arg(QString::fromLatin1(name))));
        }
        return;
    }
    // Set before dispatch, because the service's code runs inside it and may need this request to
    // answer later.
    service->d->currentRequest = QJsonRpcServiceRequest(message, socket);
    if (isRequest) {
        // The socket's notify drops this connection when it delivers a result, so a
        // delayed answer emitted through result() goes out once.
        QObject::connect(service, SIGNAL(result(QJsonRpcMessage)), socket,
                         SLOT(notify(QJsonRpcMessage)), Qt::UniqueConnection);
    }
    // The handler may destroy the socket, so after dispatch it is not dereferenced until this
    // guard has been checked.
    const QPointer<QJsonRpcAbstractSocket> guard(socket);
    ++dispatching[socket];
    const QJsonRpcMessage answer = service->dispatch(message);
    // The pointer serves only as a key here, so this works even when the socket is gone. With two
    // nested dispatches the count goes from 2 to 1 to 0, and only the last step is the outermost.
    const bool outermost = --dispatching[socket] == 0;
    if (outermost) {
        // isDispatching tests only for the key, so an entry left at zero would still read as
        // running.
        dispatching.remove(socket);
    }
    if (guard.isNull()) {
        return;
    }
    socket->setFinish(true);
    if (!socket->isValid()) {
        // The client left during the call: nobody to answer, and its server left
        // the socket to us.
        if (outermost) {
            // An inner dispatch leaves the socket alone, since the outer ones still use it when
            // their handlers return.
            socket->deleteLater();
        }
        return;
    }
    if (isRequest && answer.isValid()) {
        socket->notify(answer);
    }
}

QJsonRpcServiceProvider::QJsonRpcServiceProvider()
    : d(std::make_unique<QJsonRpcServiceProviderPrivate>()) {}

QJsonRpcServiceProvider::~QJsonRpcServiceProvider() = default;

bool QJsonRpcServiceProvider::addService(QJsonRpcService* service) {
    const char* function = "virtual bool QJsonRpcServiceProvider::addService(QJsonRpcService*)";
    const QByteArray name = QJsonRpcServiceProviderPrivate::serviceName(service);
    if (name.isEmpty()) {
        DebugLine(function,
                  QStringLiteral("service added without serviceName classinfo, aborting"));
        return false;
    }
    // A destroyed service reads as null here, so its name is free again and the insert below
    // replaces the stale entry.
    if (!d->services.value(name).isNull()) {
        DebugLine(
            function,
            QStringLiteral("service with name %1 already exist").arg(QString::fromLatin1(name)));
        return false;
    }
    service->d->cacheInvokableInfo();
    d->services.insert(name, service);
    if (service->parent() == nullptr) {
        d->cleanupHandler.add(service);
    }
    return true;
}

bool QJsonRpcServiceProvider::removeService(QJsonRpcService* service) {
    const QByteArray name = QJsonRpcServiceProviderPrivate::serviceName(service);
    QJsonRpcService* registered = d->services.value(name).data();
    if (registered == nullptr) {
        DebugLine(
            "virtual bool QJsonRpcServiceProvider::removeService(QJsonRpcService*)",
            QStringLiteral("can not find service with name %1").arg(QString::fromLatin1(name)));
        return false;
    }
    // Off the cleanup list, the service is no longer deleted with the provider, and one without a
    // parent belongs to the caller again.
    d->cleanupHandler.remove(registered);
    d->services.remove(name);
    return true;
}

void QJsonRpcServiceProvider::processMessage(QJsonRpcAbstractSocket* socket,
                                             const QJsonRpcMessage& message) {
    switch (message.type()) {
        case QJsonRpcMessage::Request:
        case QJsonRpcMessage::Notification:
            d->route(socket, message);
            return;
        case QJsonRpcMessage::Response:
            return;  // the provider answers no responses
        default:
            socket->notify(
                ErrorFor(message, QJsonRpc::InvalidRequest, QStringLiteral("invalid request")));
            return;
    }
}

bool QJsonRpcServiceProvider::isDispatching(QJsonRpcAbstractSocket* socket) const {
    return d->dispatching.contains(socket);
}

QJsonRpcService* QJsonRpcServiceProvider::registeredService(QJsonRpcService* service) const {
    return d->services.value(QJsonRpcServiceProviderPrivate::serviceName(service)).data();
}
