// Reading side of QJsonRpcSocket: cuts the stream into documents and routes each
// message (see QJsonRpcSocket.h for the stream rules).
#include "QJsonRpcSocketPrivate.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "JsonRpcDebug.h"
#include "QJsonRpcSocket.h"
#include "log/Logger.h"

namespace {

// Whether a stray frame is one JSON value (a number, string or literal). Qt's parser
// takes only objects and arrays, so the value is read as the one element of an array.
bool IsJsonValue(const QByteArray& frame) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + frame + ']', &error);
    return error.error == QJsonParseError::NoError && document.array().size() == 1;
}

}  // namespace

QJsonRpcSocketPrivate::QJsonRpcSocketPrivate(QJsonRpcSocket* owner, QIODevice* device)
    : device(device), q_ptr(owner) {}

QJsonRpcSocketPrivate::~QJsonRpcSocketPrivate() {
    if (budget) {
        budget->resize(charged, 0);
    }
}

void QJsonRpcSocketPrivate::setFrameBudget(std::shared_ptr<CFrameBudget> shared) {
    if (budget) {
        budget->resize(charged, 0);
    }
    budget = std::move(shared);
    charged = 0;
    chargeUnfinished();
}

void QJsonRpcSocketPrivate::_q_processIncomingData() {
    if (!device) {
        if (JsonRpcDebugEnabled()) {
            qDebug() << Q_FUNC_INFO << "called without device";
        }
        return;
    }
    buffer.append(device->readAll());
    if (handleFrames()) {
        chargeUnfinished();
    }
}

// Handles every complete frame buffered; false when the owner was destroyed
// meanwhile (this private part with it).
bool QJsonRpcSocketPrivate::handleFrames() {
    // A handler may run a nested event loop that reads on (it continues with the
    // bytes after the document it is handling) or may delete the socket.
    const QPointer<QJsonRpcSocket> owner(q_ptr);
    QByteArray frame;
    for (;;) {
        const CJsonStreamSplitter::Result result = buffer.takeFrame(&frame);
        if (result == CJsonStreamSplitter::Result::NeedMore) {
            return true;
        }
        if (result == CJsonStreamSplitter::Result::TooLarge) {
            SX_LOG(QString("JSON-RPC peer sent a document over %1 bytes; connection closed")
                       .arg(CJsonStreamSplitter::kMaxFrameBytes));
            closeDevice();
            return true;
        }
        if (!handleFrame(frame) || !owner) {
            return false;
        }
        if (!device) {
            return true;
        }
    }
}

// Parses one cut frame and hands its message on; false when the owner was
// destroyed meanwhile. Only an object is a message: any other JSON value (a batch
// array too, which this library does not support) is answered as an invalid request.
bool QJsonRpcSocketPrivate::handleFrame(const QByteArray& frame) {
    if (!CJsonStreamSplitter::opensDocument(frame)) {
        const bool value = IsJsonValue(frame);
        answerWithoutId(value ? QJsonRpc::InvalidRequest : QJsonRpc::ParseError,
                        value ? QLatin1String("invalid request") : QLatin1String("parse error"));
        return true;
    }
    QJsonDocument document;
    if (!QJsonRpcMessage::parseDocument(frame, &document)) {
        answerWithoutId(QJsonRpc::ParseError, QLatin1String("parse error"));
        return true;
    }
    if (document.isArray()) {
        if (JsonRpcDebugEnabled()) {
            qDebug() << Q_FUNC_INFO << "bulk support is current disabled";
        }
        answerWithoutId(QJsonRpc::InvalidRequest, QLatin1String("invalid request"));
        return true;
    }
    if (JsonRpcDebugEnabled()) {
        qDebug() << "received(" << q_ptr << "): " << document.toJson(QJsonDocument::Compact);
    }
    return handleMessage(QJsonRpcMessage::fromObject(document.object()));
}

// The peer learns that its frame was dropped; the id is null because no id could be
// read from it.
void QJsonRpcSocketPrivate::answerWithoutId(QJsonRpc::ErrorCode code, const QString& text) {
    const QJsonRpcMessage unknown =
        QJsonRpcMessage::fromObject(QJsonObject{{QLatin1String("id"), QJsonValue()}});
    q_ptr->notify(unknown.createErrorResponse(code, text, QJsonValue()));
}

// Books the unfinished document this connection holds against the server's budget;
// a connection that would pass it is closed, so the others keep their room.
void QJsonRpcSocketPrivate::chargeUnfinished() {
    const qint64 held = buffer.bufferedBytes();
    if (!budget || budget->resize(charged, held)) {
        charged = budget ? held : 0;
        return;
    }
    SX_LOG(QString("JSON-RPC peer's unfinished document of %1 bytes would pass the %2 bytes "
                   "that all connections of this server may hold; connection closed")
               .arg(held)
               .arg(budget->limit()));
    buffer.clear();
    budget->resize(charged, 0);
    charged = 0;
    closeDevice();
}

void QJsonRpcSocketPrivate::closeDevice() {
    if (device) {
        device->close();
    }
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
