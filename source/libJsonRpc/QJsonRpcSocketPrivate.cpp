// Reading side of QJsonRpcSocket: cuts the stream into documents and routes each
// message (see QJsonRpcSocket.h for the stream rules).
#include "QJsonRpcSocketPrivate.h"

#include <QJsonDocument>

#include "JsonRpcDebug.h"
#include "QJsonRpcSocket.h"
#include "log/Logger.h"

QJsonRpcSocketPrivate::QJsonRpcSocketPrivate(QJsonRpcSocket* owner, QIODevice* device)
    : device(device), q_ptr(owner) {}

QJsonRpcSocketPrivate::~QJsonRpcSocketPrivate() = default;

void QJsonRpcSocketPrivate::_q_processIncomingData() {
    if (!device) {
        if (JsonRpcDebugEnabled()) {
            qDebug() << Q_FUNC_INFO << "called without device";
        }
        return;
    }
    buffer.append(device->readAll());
    // A handler may run a nested event loop that reads on (it continues with the
    // bytes after the document it is handling) or may delete the socket.
    const QPointer<QJsonRpcSocket> owner(q_ptr);
    QByteArray frame;
    for (;;) {
        const CJsonStreamSplitter::Result result = buffer.takeFrame(&frame);
        if (result == CJsonStreamSplitter::Result::NeedMore) {
            return;
        }
        if (result == CJsonStreamSplitter::Result::TooLarge) {
            SX_LOG(QString("JSON-RPC peer sent a document over %1 bytes; connection closed")
                       .arg(CJsonStreamSplitter::kMaxFrameBytes));
            device->close();
            return;
        }
        if (!handleFrame(frame) || !owner || !device) {
            return;
        }
    }
}

// Parses one cut document and hands its message on; false when the owner was
// destroyed meanwhile.
bool QJsonRpcSocketPrivate::handleFrame(const QByteArray& frame) {
    QJsonDocument document;
    if (!QJsonRpcMessage::parseDocument(frame, &document)) {
        answerParseError();
        return true;
    }
    if (document.isArray()) {
        if (JsonRpcDebugEnabled()) {
            qDebug() << Q_FUNC_INFO << "bulk support is current disabled";
        }
        return true;
    }
    if (JsonRpcDebugEnabled()) {
        qDebug() << "received(" << q_ptr << "): " << document.toJson(QJsonDocument::Compact);
    }
    return handleMessage(QJsonRpcMessage::fromObject(document.object()));
}

// The peer learns that its document was dropped; the id is null because no id
// could be read from it.
void QJsonRpcSocketPrivate::answerParseError() {
    const QJsonRpcMessage unknown =
        QJsonRpcMessage::fromObject(QJsonObject{{QLatin1String("id"), QJsonValue()}});
    q_ptr->notify(unknown.createErrorResponse(QJsonRpc::ParseError, QLatin1String("parse error"),
                                              QJsonValue()));
}

bool QJsonRpcSocketPrivate::handleMessage(const QJsonRpcMessage& message) {
    const QPointer<QJsonRpcSocket> owner(q_ptr);
    emit q_ptr->messageReceived(message);
    if (!owner) {
        return false;
    }
    if (message.type() != QJsonRpcMessage::Response && message.type() != QJsonRpcMessage::Error) {
        q_ptr->processRequestMessage(message);
        return !owner.isNull();
    }
    const QPointer<QJsonRpcServiceReply> reply = replies.take(message.id());
    if (reply) {
        reply->setResponse(message);
        emit reply->finished();
    }
    return !owner.isNull();
}
