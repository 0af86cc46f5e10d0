// The HTTP replies of the JSON-RPC HTTP server (see HttpReplies.h).
#include "http/HttpReplies.h"

#include "QJsonRpcMessage.h"

namespace {

// Bytes from the request never break a reply line.
QByteArray LineSafe(QByteArray text) {
    // The loop changes the by-value copy, so the caller's text stays as it was. The cast to
    // unsigned char matters where char is signed: UTF-8 bytes from 0x80 up would be negative there
    // and be blanked as control characters. For example, "a\r\nb" becomes "a", two spaces, "b".
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = ' ';
        }
    }
    return text;
}

QByteArray StatusLine(int status, const QByteArray& reason) {
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + LineSafe(reason) + "\r\n";
}

// The allow-origin line when the request's origin is one the owner allowed.
QByteArray AllowOriginLine(const QHash<QString, QString>& headers,
                           const QStringList& allowedOrigins) {
    const auto origin = headers.constFind(QStringLiteral("origin"));
    // The origin must equal a list entry exactly, letter case and port included. An empty result
    // adds nothing when the reply is joined together, so callers need no test of their own.
    if (origin == headers.constEnd() || !allowedOrigins.contains(*origin)) {
        return QByteArray();
    }
    return "Access-Control-Allow-Origin: " + LineSafe(origin->toUtf8()) + "\r\n";
}

QByteArray EchoLine(const char* name, const QHash<QString, QString>& headers, const char* key) {
    const auto value = headers.constFind(QLatin1String(key));
    // A header the client did not send gives no line at all, rather than a name with an empty
    // value.
    if (value == headers.constEnd()) {
        return QByteArray();
    }
    return QByteArray(name) + ": " + LineSafe(value->toLatin1()) + "\r\n";
}

}  // namespace

QByteArray HttpReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Payload Too Large";
        case 500:
            return "Internal Server Error";
        default:
            // The status line is then written with nothing after the space that follows the
            // number.
            return QByteArray();
    }
}

QByteArray BuildErrorReply(int status, const QString& message) {
    // A given message replaces the usual phrase: 405 with "invalid method: 4" gives "HTTP/1.1 405
    // invalid method: 4". StatusLine cleans the text, so it may hold request data.
    const QByteArray reason = message.isEmpty() ? HttpReasonPhrase(status) : message.toUtf8();
    return StatusLine(status, reason) + "\r\n";
}

QByteArray BuildPreflightReply(int status, const QHash<QString, QString>& headers,
                               const QStringList& allowedOrigins) {
    // Each optional part is either empty or a whole line with its own CR LF, so any of them can be
    // absent without leaving a blank line that would end the headers early.
    return StatusLine(status, HttpReasonPhrase(status)) + AllowOriginLine(headers, allowedOrigins) +
           EchoLine("Access-Control-Allow-Methods", headers, "access-control-request-method") +
           EchoLine("Access-Control-Allow-Headers", headers, "access-control-request-headers") +
           "Content-Type: text/plain\r\nConnection: keep-alive\r\n\r\n";
}

int AnswerStatus(const QJsonRpcMessage& answer) {
    switch (answer.type()) {
        case QJsonRpcMessage::Error:
            if (answer.errorCode() == QJsonRpc::MethodNotFound) {
                return 404;
            }
            return answer.errorCode() == QJsonRpc::InvalidRequest ? 400 : 500;
        case QJsonRpcMessage::Request:
        case QJsonRpcMessage::Response:
        case QJsonRpcMessage::Notification:
            return 200;
        default:
            // A message that is none of the known kinds, such as a default-constructed one, ends
            // here.
            return 400;
    }
}

QByteArray BuildAnswerReply(int status, const QByteArray& json,
                            const QHash<QString, QString>& headers,
                            const QStringList& allowedOrigins) {
    // The length is that of the encoded byte array, not a count of characters: an "é" in UTF-8
    // counts as 2. The client finds the end of the body by this number.
    return StatusLine(status, HttpReasonPhrase(status)) + AllowOriginLine(headers, allowedOrigins) +
           "Content-Type: application/json-rpc\r\nContent-Length: " +
           QByteArray::number(json.size()) + "\r\n\r\n" + json;
}
