// One JSON-RPC 2.0 message (see QJsonRpcMessage.h for the wire form).
#include "QJsonRpcMessage.h"

#include <QJsonDocument>
#include <QSharedData>
#include <atomic>
#include <climits>

#include "JsonDuplicateKeys.h"
#include "JsonRpcDebug.h"

// Keeps each message as a kind tag beside its JSON object, both in a copy-on-write private part,
// so the kind is worked out once and the accessors just check it. Outgoing messages are built in
// two stages: createBasicRequest() fills the common members, then makeRequest() or
// makeNotification() sets the kind and, for a request, the id. Received bytes pass through
// parseDocument() and fromObject() to initializeWithObject(), which derives the kind from the
// members. Replies are built from the message they answer, whose raw id they copy. The request
// counter is the only state that messages share.
class QJsonRpcMessagePrivate : public QSharedData {
public:
    void initializeWithObject(const QJsonObject& message);
    static QJsonRpcMessage createBasicRequest(const QString& method, const QJsonArray& params);
    static QJsonRpcMessage createBasicRequest(const QString& method, const QJsonObject& params);
    static QJsonRpcMessage createBasicRequest(const QString& method, const QJsonValue& params,
                                              bool empty);
    static QJsonRpcMessage makeRequest(QJsonRpcMessage message);
    static QJsonRpcMessage makeNotification(QJsonRpcMessage message);

    // Request ids of this process; atomic because clients send from several threads
    // (OCR clients on workers, the main thread).
    static std::atomic<int> uniqueRequestCounter;

    // Stays Invalid unless a builder or initializeWithObject() sets it, so a default-constructed
    // message and an unrecognised object look alike to isValid().
    int type = QJsonRpcMessage::Invalid;
    QJsonObject object;
};

std::atomic<int> QJsonRpcMessagePrivate::uniqueRequestCounter{0};

namespace {

// A decimal string or an integral number; anything else reads as 0.
int ReadInteger(const QJsonValue& value) {
    // The string "12" reads as 12, while "abc" and "1.5" fail the conversion and read as 0.
    if (value.isString()) {
        bool ok = false;
        const int number = value.toString().toInt(&ok);
        return ok ? number : 0;
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The range is checked before the cast because converting a double outside the range of
        // int is undefined behaviour. 3000000000 therefore reads as 0.
        if (number < INT_MIN || number > INT_MAX) {
            return 0;
        }
        const int integer = static_cast<int>(number);
        // The cast drops the fraction, so comparing back detects one: 7.0 gives 7, but 7.5 becomes
        // 7, differs and reads as 0.
        return integer == number ? integer : 0;
    }
    return 0;
}

const char* TypeName(int type) {
    switch (type) {
        case QJsonRpcMessage::Request:
            return "QJsonRpcMessage::Request";
        case QJsonRpcMessage::Response:
            return "QJsonRpcMessage::Response";
        case QJsonRpcMessage::Notification:
            return "QJsonRpcMessage::Notification";
        case QJsonRpcMessage::Error:
            return "QJsonRpcMessage::Error";
        default:
            return "QJsonRpcMessage::Invalid";
    }
}

}  // namespace

void QJsonRpcMessagePrivate::initializeWithObject(const QJsonObject& message) {
    object = message;
    // Presence of the key decides, not its value: {"id":null,"method":"a.b"} is still a request,
    // and id() then reads 0.
    if (message.contains(QLatin1String("id"))) {
        // Tested before "method", so an object that carries both a result and a method counts as a
        // response.
        if (message.contains(QLatin1String("result")) || message.contains(QLatin1String("error"))) {
            // A null "error" counts as no error: {"id":4,"error":null} becomes a Response, whose
            // result() is undefined because the member is absent.
            const bool error = message.contains(QLatin1String("error")) &&
                               !message.value(QLatin1String("error")).isNull();
            type = error ? QJsonRpcMessage::Error : QJsonRpcMessage::Response;
        } else if (message.contains(QLatin1String("method"))) {
            type = QJsonRpcMessage::Request;
        }
        // An object with an id but none of the other members stays Invalid. It is kept whole all
        // the same, so createErrorResponse() can still echo its id.
        return;
    }
    if (message.contains(QLatin1String("method"))) {
        type = QJsonRpcMessage::Notification;
    }
}

QJsonRpcMessage QJsonRpcMessagePrivate::createBasicRequest(const QString& method,
                                                           const QJsonArray& params) {
    return createBasicRequest(method, QJsonValue(params), params.isEmpty());
}

QJsonRpcMessage QJsonRpcMessagePrivate::createBasicRequest(const QString& method,
                                                           const QJsonObject& params) {
    return createBasicRequest(method, QJsonValue(params), params.isEmpty());
}

// Emptiness comes in as a flag because the overloads know their container type, while params here
// may hold either an array or an object. The returned message is still Invalid until makeRequest()
// or makeNotification() gives it a kind.
QJsonRpcMessage QJsonRpcMessagePrivate::createBasicRequest(const QString& method,
                                                           const QJsonValue& params, bool empty) {
    QJsonRpcMessage message;
    message.d->object.insert(QLatin1String("jsonrpc"), QLatin1String("2.0"));
    message.d->object.insert(QLatin1String("method"), method);
    if (!empty) {
        message.d->object.insert(QLatin1String("params"), params);
    }
    return message;
}

QJsonRpcMessage QJsonRpcMessagePrivate::makeNotification(QJsonRpcMessage message) {
    message.d->type = QJsonRpcMessage::Notification;
    return message;
}

QJsonRpcMessage QJsonRpcMessagePrivate::makeRequest(QJsonRpcMessage message) {
    message.d->type = QJsonRpcMessage::Request;
    // The atomic increment yields the new value in one step, so two threads building requests at
    // the same moment cannot draw the same id.
    message.d->object.insert(QLatin1String("id"), ++uniqueRequestCounter);
    return message;
}

// Allocates a private part even for an Invalid message; the accessors rely on this and use d
// without a null check.
QJsonRpcMessage::QJsonRpcMessage() : d(new QJsonRpcMessagePrivate) {}
// Copies share one private part. Writing through a non-const d first detaches it, so changing one
// copy leaves the others as they were.
QJsonRpcMessage::QJsonRpcMessage(const QJsonRpcMessage& other) = default;
QJsonRpcMessage& QJsonRpcMessage::operator=(const QJsonRpcMessage& other) = default;
QJsonRpcMessage::~QJsonRpcMessage() = default;

// Keeps the object as given, unknown members included, and does not check the "jsonrpc" version.
QJsonRpcMessage QJsonRpcMessage::fromObject(const QJsonObject& object) {
    QJsonRpcMessage message;
    message.d->initializeWithObject(object);
    return message;
}

QJsonRpcMessage QJsonRpcMessage::fromJson(const QByteArray& json) {
    QJsonDocument document;
    if (!parseDocument(json, &document)) {
        return QJsonRpcMessage();
    }
    // A top-level array parses but ends here as Invalid, just like a document that failed to
    // parse. A caller that must tell the two apart has to call parseDocument() itself.
    if (!document.isObject()) {
        if (JsonRpcDebugEnabled()) {
            qDebug() << Q_FUNC_INFO << "invalid message: " << json;
        }
        return QJsonRpcMessage();
    }
    return fromObject(document.object());
}

bool QJsonRpcMessage::parseDocument(const QByteArray& json, QJsonDocument* document) {
    // Works on the raw bytes and must stay ahead of QJsonDocument::fromJson(), since a parsed
    // object no longer shows that a key was repeated.
    const JsonKeyCheck keys = CheckJsonKeys(json);
    if (keys != JsonKeyCheck::Unique) {
        if (JsonRpcDebugEnabled()) {
            qDebug() << Q_FUNC_INFO
                     << (keys == JsonKeyCheck::RepeatedKey ? "an object repeats a key"
                                                           : "too deeply nested document");
        }
        return false;
    }
    // From here on *document is overwritten even when parsing fails, whereas the refusal above
    // leaves it untouched. Its content is meaningful only after a true return.
    QJsonParseError error;
    *document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        if (JsonRpcDebugEnabled()) {
            qDebug() << Q_FUNC_INFO << error.errorString();
        }
        return false;
    }
    return true;
}

QJsonObject QJsonRpcMessage::toObject() const {
    return d->object;
}

QByteArray QJsonRpcMessage::toJson() const {
    return QJsonDocument(d->object).toJson(QJsonDocument::Indented);
}

int QJsonRpcMessage::type() const {
    return d->type;
}

bool QJsonRpcMessage::isValid() const {
    return d->type != Invalid;
}

int QJsonRpcMessage::id() const {
    if (d->type == Notification) {
        return -1;
    }
    // A textual id such as "abc" reads as 0, the same as a missing one, so this number cannot
    // stand in for the raw id when answering.
    return ReadInteger(d->object.value(QLatin1String("id")));
}

QString QJsonRpcMessage::method() const {
    if (d->type == Response) {
        return QString();
    }
    return d->object.value(QLatin1String("method")).toString();
}

QJsonValue QJsonRpcMessage::params() const {
    if (d->type == Response || d->type == Error) {
        return QJsonValue(QJsonValue::Undefined);
    }
    // A request built with empty params has no such member, and the lookup then gives Undefined
    // too.
    return d->object.value(QLatin1String("params"));
}

QJsonValue QJsonRpcMessage::result() const {
    if (d->type != Response) {
        return QJsonValue(QJsonValue::Undefined);
    }
    return d->object.value(QLatin1String("result"));
}

int QJsonRpcMessage::errorCode() const {
    if (d->type != Error) {
        return 0;
    }
    // If "error" is not an object, toObject() gives an empty one and the lookup ends in 0. An
    // error without a usable code thus reads like a message that is no error.
    return ReadInteger(
        d->object.value(QLatin1String("error")).toObject().value(QLatin1String("code")));
}

QString QJsonRpcMessage::errorMessage() const {
    if (d->type != Error) {
        return QString();
    }
    return d->object.value(QLatin1String("error"))
        .toObject()
        .value(QLatin1String("message"))
        .toString();
}

QJsonValue QJsonRpcMessage::errorData() const {
    if (d->type != Error) {
        return QJsonValue(QJsonValue::Undefined);
    }
    return d->object.value(QLatin1String("error")).toObject().value(QLatin1String("data"));
}

bool QJsonRpcMessage::operator==(const QJsonRpcMessage& other) const {
    // Copies that still share their private part are equal without reading any member.
    if (d == other.d) {
        return true;
    }
    if (type() != other.type()) {
        return false;
    }
    if (type() == Error) {
        return errorCode() == other.errorCode() && errorMessage() == other.errorMessage() &&
               errorData() == other.errorData();
    }
    // Ids are left out because id() is -1 for both sides.
    if (type() == Notification) {
        return method() == other.method() && params() == other.params();
    }
    return id() == other.id() && method() == other.method() && params() == other.params();
}

QJsonRpcMessage QJsonRpcMessage::createRequest(const QString& method, const QJsonArray& params) {
    return QJsonRpcMessagePrivate::makeRequest(
        QJsonRpcMessagePrivate::createBasicRequest(method, params));
}

QJsonRpcMessage QJsonRpcMessage::createRequest(const QString& method, const QJsonObject& params) {
    return QJsonRpcMessagePrivate::makeRequest(
        QJsonRpcMessagePrivate::createBasicRequest(method, params));
}

QJsonRpcMessage QJsonRpcMessage::createRequest(const QString& method, const QJsonValue& param) {
    // The value becomes the single positional parameter: 5 is sent as [5]. A QJsonValue that holds
    // the array [1,2] is sent as [[1,2]], not as two parameters.
    return createRequest(method, QJsonArray{param});
}

QJsonRpcMessage QJsonRpcMessage::createNotification(const QString& method,
                                                    const QJsonArray& params) {
    return QJsonRpcMessagePrivate::makeNotification(
        QJsonRpcMessagePrivate::createBasicRequest(method, params));
}

QJsonRpcMessage QJsonRpcMessage::createNotification(const QString& method,
                                                    const QJsonObject& params) {
    return QJsonRpcMessagePrivate::makeNotification(
        QJsonRpcMessagePrivate::createBasicRequest(method, params));
}

QJsonRpcMessage QJsonRpcMessage::createNotification(const QString& method,
                                                    const QJsonValue& param) {
    return createNotification(method, QJsonArray{param});
}

QJsonRpcMessage QJsonRpcMessage::createResponse(const QJsonValue& result) const {
    if (!d->object.contains(QLatin1String("id"))) {
        return QJsonRpcMessage();
    }
    QJsonRpcMessage response;
    response.d->object.insert(QLatin1String("jsonrpc"), QLatin1String("2.0"));
    // Copied as raw JSON rather than through id(), so a string id returns to the peer as the same
    // string.
    response.d->object.insert(QLatin1String("id"), d->object.value(QLatin1String("id")));
    // Inserting an undefined value into a QJsonObject removes the key, and the peer would then see
    // only an id, which classifies as Invalid. Callers with nothing to return should pass null, as
    // convertReturnValue() does.
    response.d->object.insert(QLatin1String("result"), result);
    response.d->type = Response;
    return response;
}

QJsonRpcMessage QJsonRpcMessage::createErrorResponse(QJsonRpc::ErrorCode code,
                                                     const QString& message,
                                                     const QJsonValue& data) const {
    QJsonObject error{{QLatin1String("code"), static_cast<int>(code)}};
    if (!message.isEmpty()) {
        error.insert(QLatin1String("message"), message);
    }
    // Null and undefined differ here: the service's ErrorFor() passes null, so its errors carry
    // "data":null.
    if (!data.isUndefined()) {
        error.insert(QLatin1String("data"), data);
    }
    QJsonRpcMessage response;
    response.d->object.insert(QLatin1String("jsonrpc"), QLatin1String("2.0"));
    // Unlike createResponse(), this yields a valid Error even without an id to echo, so it can
    // answer a document that had none. The counter's first id is 1, which keeps the fallback 0
    // apart from it.
    response.d->object.insert(QLatin1String("id"), d->object.contains(QLatin1String("id"))
                                                       ? d->object.value(QLatin1String("id"))
                                                       : QJsonValue(0));
    response.d->object.insert(QLatin1String("error"), error);
    response.d->type = Error;
    return response;
}

QDebug operator<<(QDebug debug, const QJsonRpcMessage& message) {
    // Restores the caller's spacing settings on return, so nospace() below affects this message
    // alone.
    QDebugStateSaver saver(debug);
    debug.nospace() << "QJsonRpcMessage(type=" << TypeName(message.type());
    if (message.type() != QJsonRpcMessage::Notification) {
        debug << ", id=" << message.id();
    }
    if (message.type() == QJsonRpcMessage::Request ||
        message.type() == QJsonRpcMessage::Notification) {
        debug << ", method=" << message.method() << ", params=" << message.params();
    } else if (message.type() == QJsonRpcMessage::Response) {
        debug << ", result=" << message.result();
    } else if (message.type() == QJsonRpcMessage::Error) {
        debug << ", code=" << message.errorCode() << ", message=" << message.errorMessage()
              << ", data=" << message.errorData();
    }
    debug << ")";
    return debug;
}
