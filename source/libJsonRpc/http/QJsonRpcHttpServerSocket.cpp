// One connection of the JSON-RPC HTTP server (see QJsonRpcHttpServerSocket.h).
#include "http/QJsonRpcHttpServerSocket.h"

#include <sys/socket.h>

#include <QDebug>

#include "JsonRpcDebug.h"
#include "http/HttpLimits.h"
#include "http/HttpReplies.h"
#include "http/HttpRequestRules.h"

QJsonRpcHttpServerSocket::QJsonRpcHttpServerSocket(QObject* parent)
    : QSslSocket(parent), m_reader(kMaxHttpRequestBody) {
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(HttpIdleTimeoutMs());
    connect(&m_idleTimer, &QTimer::timeout, this, &QSslSocket::abort);
    connect(this, &QIODevice::readyRead, this, &QJsonRpcHttpServerSocket::readIncomingData);
    connect(this, &QIODevice::bytesWritten, this, &QJsonRpcHttpServerSocket::shutdownWhenSent);
    connect(this, &QAbstractSocket::disconnected, this, &QObject::deleteLater);
    m_idleTimer.start();
}

QJsonRpcHttpServerSocket::~QJsonRpcHttpServerSocket() = default;

void QJsonRpcHttpServerSocket::refuse(int statusCode) {
    if (m_eState == Reading) {
        sendErrorResponse(statusCode, QString());
    }
}

void QJsonRpcHttpServerSocket::readIncomingData() {
    const QByteArray bytes = readAll();
    if (m_eState != Reading) {
        return;  // one request per connection: the rest is dropped
    }
    m_idleTimer.start();
    m_reader.Append(bytes);
    for (;;) {
        switch (m_reader.Next()) {
            case CHttpRequestReader::NeedMore:
                return;
            case CHttpRequestReader::HeadComplete:
                if (!acceptHead()) {
                    return;
                }
                break;
            case CHttpRequestReader::MessageComplete:
                dispatchRequest();
                return;
            case CHttpRequestReader::Failed:
                refuseRequest();
                return;
        }
    }
}

bool QJsonRpcHttpServerSocket::acceptHead() {
    const HttpHeadVerdict verdict =
        CheckRequestHead(m_reader.GetMethod(), m_reader.GetHeaders(), localPort());
    if (JsonRpcDebugEnabled() && !verdict.qstrDebug.isEmpty()) {
        qDebug() << Q_FUNC_INFO << verdict.qstrDebug;
    }
    switch (verdict.eAction) {
        case HttpHeadVerdict::Serve:
            return true;
        case HttpHeadVerdict::Preflight:
            sendOptionsResponse(verdict.nStatus);  // the preflight's body is never served
            return false;
        case HttpHeadVerdict::Reject:
            sendErrorResponse(verdict.nStatus, verdict.qstrReason);
            return false;
    }
    return false;
}

void QJsonRpcHttpServerSocket::refuseRequest() {
    const bool tooLarge = m_reader.GetFailure() == CHttpRequestReader::BodyTooLarge;
    if (JsonRpcDebugEnabled()) {
        qDebug() << Q_FUNC_INFO << (tooLarge ? "body over the cap" : "malformed request");
    }
    sendErrorResponse(tooLarge ? 413 : 400, QString());
}

void QJsonRpcHttpServerSocket::dispatchRequest() {
    m_eState = Answering;
    m_idleTimer.start();  // the answer may be delayed; none may come (a notification)
    // A body that is no JSON object, or repeats a key in one, gives an invalid message,
    // answered -32600 (400).
    emit messageReceived(QJsonRpcMessage::fromJson(m_reader.GetBody()));
}

void QJsonRpcHttpServerSocket::writeAnswer(const QByteArray& json, int status) {
    if (m_eState != Answering) {
        return;  // this connection's one reply is out: a second answer is lost
    }
    writeReply(BuildAnswerReply(status, json, m_reader.GetHeaders(), m_qslAllowedOrigins));
}

void QJsonRpcHttpServerSocket::sendOptionsResponse(int statusCode) {
    writeReply(BuildPreflightReply(statusCode, m_reader.GetHeaders(), m_qslAllowedOrigins));
}

void QJsonRpcHttpServerSocket::sendErrorResponse(int statusCode, const QString& message) {
    writeReply(BuildErrorReply(statusCode, message));
}

void QJsonRpcHttpServerSocket::writeReply(const QByteArray& reply) {
    m_eState = Closing;
    m_idleTimer.start();  // bounds the wait for the client to leave
    write(reply);
    if (mode() != QSslSocket::UnencryptedMode) {
        disconnectFromHost();
        return;
    }
    flush();
    shutdownWhenSent();
}

void QJsonRpcHttpServerSocket::shutdownWhenSent() {
    if (m_eState != Closing || m_bWriteShut) {
        return;
    }
    if (bytesToWrite() > 0) {
        m_idleTimer.start();  // a long reply still moving is not idle
        return;
    }
    // Half-close: the client reads the reply to its end and then leaves.
    m_bWriteShut = true;
    ::shutdown(static_cast<int>(socketDescriptor()), SHUT_WR);
}
