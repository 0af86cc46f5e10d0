// One awaited request to a local JSON-RPC service (see RpcCall.h).
#include "client/RpcCall.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QLocalSocket>
#include <QTimer>
#include <memory>

#include "QJsonRpcServiceReply.h"
#include "QJsonRpcSocket.h"

namespace {

// Expects an answer that really came; whatever is not a Response counts as Error, and the message
// is kept so the caller can read its details.
RpcCallResult FromAnswer(const QJsonRpcMessage& answer) {
    const bool response = answer.type() == QJsonRpcMessage::Response;
    return {response ? ERpcCallStatus::Ok : ERpcCallStatus::Error, answer};
}

}  // namespace

RpcCallResult CallAndWait(QJsonRpcSocket& rpc, QLocalSocket& device, const QString& method,
                          const QVariantList& args, int waitMs) {
    // Nothing is sent here: the default result already says NotConnected and carries an Invalid
    // message.
    if (!rpc.isValid() || device.state() != QLocalSocket::ConnectedState) {
        return {};
    }
    const QJsonRpcMessage request =
        QJsonRpcMessage::createRequest(method, QJsonArray::fromVariantList(args));
    // Deleting the reply drops an answer that comes after the wait.
    std::unique_ptr<QJsonRpcServiceReply> reply(rpc.sendMessage(request));
    if (!reply) {
        return {};
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Three events can end the wait: the answer, the loss of the connection or the timer. None of
    // them records itself, so the cause is worked out from the state afterwards.
    QObject::connect(reply.get(), &QJsonRpcServiceReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&device, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // A quit before exec() would be lost: look once more before waiting.
    if (device.state() == QLocalSocket::ConnectedState && !reply->response().isValid()) {
        timer.start(waitMs);
        loop.exec();
    }
    // The answer is looked at before the connection, so one that arrived just before a disconnect
    // still counts.
    if (reply->response().isValid()) {
        return FromAnswer(reply->response());
    }
    // A single-shot timer is inactive once it has fired. Still connected with the timer run out
    // means Timeout; a lost connection gives NotConnected even if the timer fired too.
    const bool timedOut = device.state() == QLocalSocket::ConnectedState && !timer.isActive();
    return {timedOut ? ERpcCallStatus::Timeout : ERpcCallStatus::NotConnected, QJsonRpcMessage()};
}

ERpcCallStatus RequireTrueResult(const RpcCallResult& call) {
    if (call.status != ERpcCallStatus::Ok) {
        return call.status;
    }
    // The type is tested as well as the value, so a result of 1, "true" or null becomes Error,
    // just as false does.
    const QJsonValue result = call.answer.result();
    return result.isBool() && result.toBool() ? ERpcCallStatus::Ok : ERpcCallStatus::Error;
}
