// Writing side of a JSON-RPC endpoint over a QIODevice and its calls (see
// QJsonRpcSocket.h). Thread of the device.
#include "QJsonRpcSocket.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <memory>

#include "JsonRpcDebug.h"
#include "QJsonRpcSocketPrivate.h"

namespace {

// A request whose "params" are the valid arguments in order; empty ones are skipped
// wherever they stand.
QJsonRpcMessage BuildRequest(const QString& method, const QVariantList& args) {
    QVariantList valid;
    for (const QVariant& arg : args) {
        if (arg.isValid()) {
            valid.append(arg);
        }
    }
    return QJsonRpcMessage::createRequest(method, QJsonArray::fromVariantList(valid));
}

}  // namespace

QJsonRpcSocket::QJsonRpcSocket(QIODevice* device, QObject* parent)
    : QJsonRpcSocket(*new QJsonRpcSocketPrivate(this, device), parent) {}

QJsonRpcSocket::QJsonRpcSocket(QJsonRpcSocketPrivate& dd, QObject* parent)
    : QJsonRpcAbstractSocket(dd, parent) {
    // Queued: a device does not emit readyRead again while a slot connected to it
    // runs, so a handler's blocking call would never see its answer if the reading
    // ran inside that signal.
    if (!dd.device) {
        return;
    }
    connect(dd.device, SIGNAL(readyRead()), this, SLOT(_q_processIncomingData()),
            Qt::QueuedConnection);
    // Bytes that came before this socket was made announced themselves already.
    if (dd.device->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(this, "_q_processIncomingData", Qt::QueuedConnection);
    }
}

QJsonRpcSocket::~QJsonRpcSocket() = default;

QJsonRpcSocketPrivate* QJsonRpcSocket::d_func() const {
    return static_cast<QJsonRpcSocketPrivate*>(d_ptr.get());
}

bool QJsonRpcSocket::isValid() const {
    const QJsonRpcSocketPrivate* d = d_func();
    return d->device && d->device->isOpen();
}

void QJsonRpcSocket::setFrameBudget(std::shared_ptr<CFrameBudget> budget) {
    d_func()->setFrameBudget(std::move(budget));
}

void QJsonRpcSocket::notify(const QJsonRpcMessage& message) {
    QJsonRpcSocketPrivate* d = d_func();
    if (!d->device || !d->device->isOpen()) {
        if (JsonRpcDebugEnabled()) {
            qDebug() << Q_FUNC_INFO << "trying to send message without device";
        }
        return;
    }
    // A delayed answer arrives through the service's result signal, connected by
    // the service provider for this request: it is sent once.
    QObject* caller = sender();
    if (caller && caller->inherits("QJsonRpcService")) {
        disconnect(caller, SIGNAL(result(QJsonRpcMessage)), this, SLOT(notify(QJsonRpcMessage)));
    }
    const QByteArray data = QJsonDocument(message.toObject()).toJson(QJsonDocument::Compact);
    writeMessage(message, data);
    if (JsonRpcDebugEnabled()) {
        qDebug() << "sending(" << this << "): " << data;
    }
}

void QJsonRpcSocket::writeMessage(const QJsonRpcMessage& message, const QByteArray& json) {
    Q_UNUSED(message)
    d_func()->device->write(json);
}

QJsonRpcServiceReply* QJsonRpcSocket::sendMessage(const QJsonRpcMessage& message) {
    QJsonRpcSocketPrivate* d = d_func();
    if (!d->device) {
        if (JsonRpcDebugEnabled()) {
            qDebug() << Q_FUNC_INFO << "trying to send message without device";
        }
        return nullptr;
    }
    notify(message);
    auto* reply = new QJsonRpcServiceReply;
    reply->setRequest(message);
    d->replies.insert(message.id(), reply);
    return reply;
}

QJsonRpcMessage QJsonRpcSocket::sendMessageBlocking(const QJsonRpcMessage& message, int msecs) {
    // Not connected: nothing is sent and nothing waited for, so the caller can tell
    // this from a time-out.
    if (!isValid()) {
        if (JsonRpcDebugEnabled()) {
            qDebug() << Q_FUNC_INFO << "trying to send message without device";
        }
        return QJsonRpcMessage();
    }
    const std::unique_ptr<QJsonRpcServiceReply> reply(sendMessage(message));
    if (!reply) {
        return QJsonRpcMessage();
    }
    // Handlers run meanwhile may destroy this socket: the loop then ends at once.
    const QPointer<QJsonRpcSocket> self(this);
    QEventLoop loop;
    connect(reply.get(), &QJsonRpcServiceReply::finished, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);  // a coarse timer may end a short wait early
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(qMax(msecs, 0));  // every wait is bounded, a negative time-out too
    loop.exec();
    if (reply->response().isValid()) {
        return reply->response();
    }
    if (self) {
        d_func()->replies.remove(message.id());
    }
    return message.createErrorResponse(QJsonRpc::TimeoutError, QLatin1String("request timed out"),
                                       QJsonValue());
}

QJsonRpcMessage QJsonRpcSocket::invokeRemoteMethodBlocking(
    const QString& method, int msecs, const QVariant& arg1, const QVariant& arg2,
    const QVariant& arg3, const QVariant& arg4, const QVariant& arg5, const QVariant& arg6,
    const QVariant& arg7, const QVariant& arg8, const QVariant& arg9, const QVariant& arg10) {
    const QJsonRpcMessage request =
        BuildRequest(method, {arg1, arg2, arg3, arg4, arg5, arg6, arg7, arg8, arg9, arg10});
    return sendMessageBlocking(request, msecs);
}

QJsonRpcMessage QJsonRpcSocket::invokeRemoteMethodBlocking(
    const QString& method, const QVariant& arg1, const QVariant& arg2, const QVariant& arg3,
    const QVariant& arg4, const QVariant& arg5, const QVariant& arg6, const QVariant& arg7,
    const QVariant& arg8, const QVariant& arg9, const QVariant& arg10) {
    return invokeRemoteMethodBlocking(method, getDefaultRequestTimeout(), arg1, arg2, arg3, arg4,
                                      arg5, arg6, arg7, arg8, arg9, arg10);
}

QJsonRpcServiceReply* QJsonRpcSocket::invokeRemoteMethod(
    const QString& method, const QVariant& arg1, const QVariant& arg2, const QVariant& arg3,
    const QVariant& arg4, const QVariant& arg5, const QVariant& arg6, const QVariant& arg7,
    const QVariant& arg8, const QVariant& arg9, const QVariant& arg10) {
    return sendMessage(
        BuildRequest(method, {arg1, arg2, arg3, arg4, arg5, arg6, arg7, arg8, arg9, arg10}));
}

void QJsonRpcSocket::processRequestMessage(const QJsonRpcMessage&) {}

void QJsonRpcSocket::_q_processIncomingData() {
    d_func()->_q_processIncomingData();
}
