// One JSON-RPC 2.0 message: an implicitly shared wrapper around one JSON object that
// knows its kind (request, response, notification, error), builds each kind in the
// wire layout below and reads the members back. No input or output of its own.
// Copies may cross threads (the sharing count is atomic); one object is changed
// from one thread at a time.
//
// Wire form (member order carries no meaning; undefined values are never written):
//   request       {"jsonrpc":"2.0","method":M,"params":P,"id":N}   "params" left out when empty
//   notification  {"jsonrpc":"2.0","method":M,"params":P}
//   response      {"jsonrpc":"2.0","id":<request's id unchanged>,"result":R}
//   error         {"jsonrpc":"2.0","id":<request's id, or 0>,
//                  "error":{"code":C,"message":T,"data":D}}          "message" left out when
//                                                                   empty, "data" when undefined
// Classification looks only at which members are present: "id" with "result" or
// "error" is a response (an error when "error" is present and not null), "id" with
// "method" a request, "method" without "id" a notification, anything else invalid.
#pragma once

#include <QByteArray>
#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QSharedDataPointer>
#include <QString>

namespace QJsonRpc {
// Error codes of the error object's "code" member.
enum ErrorCode {
    ParseError = -32700,      // a document on the stream that does not parse
    InvalidRequest = -32600,  // not a request/notification/response, or a failed dispatch
    MethodNotFound = -32601,  // unknown service or method
    InvalidParams = -32602,   // parameters that fit no overload
    TimeoutError = -32100     // a blocking call whose answer did not come in time
};
}  // namespace QJsonRpc

class QJsonDocument;
class QJsonRpcMessagePrivate;

class QJsonRpcMessage {
public:
    enum Type { Invalid = 0, Request = 1, Response = 2, Notification = 3, Error = 4 };

    QJsonRpcMessage();
    QJsonRpcMessage(const QJsonRpcMessage& other);
    QJsonRpcMessage& operator=(const QJsonRpcMessage& other);
    ~QJsonRpcMessage();

    static QJsonRpcMessage fromObject(const QJsonObject& object);
    // Reads a received document; Invalid when it is refused (see parseDocument) or is
    // no object.
    static QJsonRpcMessage fromJson(const QByteArray& json);
    // The one reader of received documents, for every transport: false when json does
    // not parse, or when some object in it repeats a key (refused before Qt's parser
    // sees it, which leaks on those) or nests too deep.
    static bool parseDocument(const QByteArray& json, QJsonDocument* document);
    QJsonObject toObject() const;
    QByteArray toJson() const;  // indented; the sockets write the compact form

    int type() const;
    bool isValid() const;
    int id() const;  // -1 for a notification; 0 when the id is missing or not an integer
    QString method() const;
    QJsonValue params() const;
    QJsonValue result() const;
    int errorCode() const;
    QString errorMessage() const;
    QJsonValue errorData() const;

    bool operator==(const QJsonRpcMessage& other) const;
    bool operator!=(const QJsonRpcMessage& other) const { return !(*this == other); }

    // Requests take a fresh id from the process-wide counter (first id 1).
    static QJsonRpcMessage createRequest(const QString& method,
                                         const QJsonArray& params = QJsonArray());
    static QJsonRpcMessage createRequest(const QString& method, const QJsonObject& params);
    static QJsonRpcMessage createRequest(const QString& method, const QJsonValue& param);
    static QJsonRpcMessage createNotification(const QString& method,
                                              const QJsonArray& params = QJsonArray());
    static QJsonRpcMessage createNotification(const QString& method, const QJsonObject& params);
    static QJsonRpcMessage createNotification(const QString& method, const QJsonValue& param);

    // Answers to this message; createResponse on a message without "id" gives an
    // Invalid message (notifications are never answered).
    QJsonRpcMessage createResponse(const QJsonValue& result) const;
    QJsonRpcMessage createErrorResponse(
        QJsonRpc::ErrorCode code, const QString& message = QString(),
        const QJsonValue& data = QJsonValue(QJsonValue::Undefined)) const;

private:
    friend class QJsonRpcMessagePrivate;
    QSharedDataPointer<QJsonRpcMessagePrivate> d;
};

QDebug operator<<(QDebug debug, const QJsonRpcMessage& message);

Q_DECLARE_METATYPE(QJsonRpcMessage)
