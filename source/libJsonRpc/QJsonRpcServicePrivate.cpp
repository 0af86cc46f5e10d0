// The dispatch engine of QJsonRpcService; see QJsonRpcServicePrivate.h.
//
// A call runs in four steps: the method name (text after the last ".") selects the
// candidates; the first candidate in trial order whose parameters fit the JSON kinds
// of the params is chosen; each JSON value is bound to a typed argument through the
// variant system; the method is invoked through the meta-object and its return
// value and out parameters become the result.
#include "QJsonRpcServicePrivate.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QVarLengthArray>
#include <vector>

#include "JsonRpcDebug.h"
#include "QJsonRpcService.h"

const int QJsonRpcServicePrivate::qjsonRpcMessageType =
    qRegisterMetaType<QJsonRpcMessage>("QJsonRpcMessage");

namespace {

QJsonRpcMessage ErrorFor(const QJsonRpcMessage& request, QJsonRpc::ErrorCode code,
                         const QString& text) {
    return request.createErrorResponse(code, text, QJsonValue(QJsonValue::Null));
}

// Positional match: element i goes to the next parameter whose kind fits; an out
// parameter whose kind does not fit is passed over. Fills, per parameter, the
// element bound to it (-1: none, default-constructed). Extra elements never match.
bool MatchPositional(const MethodInfo& info, const QJsonArray& params, QVector<int>* bound) {
    const int count = params.size();
    bound->fill(-1, info.parameters.size());
    int i = 0;
    for (int p = 0; p < info.parameters.size() && i < count; ++p) {
        const ParameterInfo& param = info.parameters.at(p);
        if (param.jsType == QJsonValue::Undefined || params.at(i).type() == param.jsType) {
            (*bound)[p] = i++;
        } else if (!param.out) {
            return false;
        }
    }
    return i == count;
}

// Named match: every parameter but an out one needs its key with a fitting kind;
// keys that name no parameter are ignored.
bool MatchNamed(const MethodInfo& info, const QJsonObject& params) {
    for (const ParameterInfo& param : info.parameters) {
        const auto found = params.constFind(param.name);
        if (found == params.constEnd()) {
            if (param.out) {
                continue;
            }
            return false;
        }
        if (param.jsType != QJsonValue::Undefined && found.value().type() != param.jsType) {
            return false;
        }
    }
    return true;
}

QVariant ConvertedTo(QVariant value, int type) {
    if (!value.canConvert(type)) {
        return QVariant();
    }
    value.convert(type);  // a failed conversion leaves an empty value of the type
    return value;
}

// The typed argument for one JSON value; invalid when it cannot be made.
QVariant BindValue(int type, const QJsonValue& value) {
    if (value.isUndefined()) {
        return QVariant(type, nullptr);
    }
    if (type == QMetaType::QJsonValue) {
        return QVariant::fromValue(value);
    }
    if (type == QMetaType::QVariant) {
        return value.toVariant();
    }
    if (type >= QMetaType::User) {
        return ConvertedTo(QVariant::fromValue(value), type);
    }
    QVariant plain = value.toVariant();
    if (plain.userType() == type) {
        return plain;
    }
    if (plain.canConvert(type)) {
        plain.convert(type);
        return plain;
    }
    return ConvertedTo(QVariant::fromValue(value), type);
}

// The result of a call: the return value, or with out parameters an array of the
// return value (unless void) and the out values, unwrapped when it has one element.
QJsonValue BuildResult(const MethodInfo& info, QVariant& returned,
                       std::vector<QVariant>& arguments) {
    if (!info.hasOut) {
        return QJsonRpcServicePrivate::convertReturnValue(returned);
    }
    QJsonArray result;
    if (info.returnType != QMetaType::Void) {
        result.append(QJsonRpcServicePrivate::convertReturnValue(returned));
    }
    for (int p = 0; p < info.parameters.size(); ++p) {
        if (info.parameters.at(p).out) {
            result.append(QJsonRpcServicePrivate::convertReturnValue(arguments[p]));
        }
    }
    return result.size() == 1 ? result.first() : QJsonValue(result);
}

}  // namespace

ParameterInfo::ParameterInfo(const QString& name, int type, bool out)
    : type(type),
      jsType(QJsonRpcServicePrivate::convertVariantTypeToJSType(type)),
      name(name),
      out(out) {}

MethodInfo::MethodInfo() : returnType(QMetaType::Void), valid(false), hasOut(false) {}

MethodInfo::MethodInfo(const QMetaMethod& method)
    : returnType(method.returnType()), valid(true), hasOut(false) {
    if (returnType == QMetaType::UnknownType) {
        valid = false;
        if (JsonRpcDebugEnabled()) {
            qDebug() << "QJsonRpcService: can't bind method's return type" << method.name();
        }
        return;
    }
    const QList<QByteArray> types = method.parameterTypes();
    const QList<QByteArray> names = method.parameterNames();
    parameters.reserve(types.size());
    for (int i = 0; i < types.size(); ++i) {
        QByteArray typeName = types.at(i);
        const bool out = typeName.endsWith('&');  // a non-const reference
        if (out) {
            hasOut = true;
            typeName.chop(1);
        }
        const int type = QMetaType::type(typeName.constData());
        if (type == QMetaType::UnknownType) {
            valid = false;
            if (JsonRpcDebugEnabled()) {
                qDebug() << "QJsonRpcService: can't bind method's parameter" << typeName;
            }
            return;
        }
        parameters.append(ParameterInfo(QString::fromLatin1(names.at(i)), type, out));
    }
}

QJsonRpcServicePrivate::QJsonRpcServicePrivate(QJsonRpcService* parent) : q_ptr(parent) {}

void QJsonRpcServicePrivate::cacheInvokableInfo() {
    invokableMethodHash.clear();
    invokableMethodIndex.clear();
    const QMetaObject* meta = q_ptr->metaObject();
    for (int index = QJsonRpcService::staticMetaObject.methodCount(); index < meta->methodCount();
         ++index) {
        const QMetaMethod method = meta->method(index);
        // Only public slots: signals and non-public slots stay out of reach of peers.
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Public) {
            continue;
        }
        const MethodInfo info(method);
        if (!info.valid) {
            continue;
        }
        QList<int>& indexes = invokableMethodIndex[method.name()];
        if (method.methodSignature().contains("QVariant")) {
            indexes.append(index);
        } else {
            indexes.prepend(index);
        }
        invokableMethodHash.insert(index, info);
    }
}

int QJsonRpcServicePrivate::convertVariantTypeToJSType(int type) {
    switch (type) {
        case QMetaType::Bool:
            return QJsonValue::Bool;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::Char:
        case QMetaType::ULong:
        case QMetaType::UShort:
        case QMetaType::UChar:
        case QMetaType::Float:
            return QJsonValue::Double;
        case QMetaType::QString:
            return QJsonValue::String;
        case QMetaType::QVariantList:
        case QMetaType::QStringList:
            return QJsonValue::Array;
        case QMetaType::QVariantMap:
            return QJsonValue::Object;
        default:
            return QJsonValue::Undefined;
    }
}

QJsonValue QJsonRpcServicePrivate::convertReturnValue(QVariant& value) {
    switch (value.userType()) {
        case QMetaType::QJsonObject:
            return value.toJsonObject();
        case QMetaType::QJsonArray:
            return value.toJsonArray();
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::QVariantMap:
        case QMetaType::QVariantList:
        case QMetaType::QString:
        case QMetaType::QStringList:
            return QJsonValue::fromVariant(value);
        default:
            break;
    }
    if (!value.convert(QMetaType::QJsonValue)) {
        return QJsonValue(QJsonValue::Null);
    }
    const QJsonValue json = value.toJsonValue();
    // An undefined result would be left out of the response, which the peer could
    // not match to its request.
    return json.isUndefined() ? QJsonValue(QJsonValue::Null) : json;
}

QJsonRpcMessage QJsonRpcServicePrivate::dispatch(const QJsonRpcMessage& request) {
    if (request.type() != QJsonRpcMessage::Request &&
        request.type() != QJsonRpcMessage::Notification) {
        return ErrorFor(request, QJsonRpc::InvalidRequest, QStringLiteral("invalid request"));
    }
    const QString methodText = request.method();
    const QByteArray name = methodText.mid(methodText.lastIndexOf(QLatin1Char('.')) + 1).toLatin1();
    const auto candidates = invokableMethodIndex.constFind(name);
    if (candidates == invokableMethodIndex.constEnd()) {
        return ErrorFor(request, QJsonRpc::MethodNotFound, QStringLiteral("invalid method called"));
    }
    const QJsonValue params = request.params();
    const bool named = params.isObject();
    QVector<int> bound;
    for (int index : candidates.value()) {
        const MethodInfo& info = invokableMethodHash[index];
        if (named ? !MatchNamed(info, params.toObject())
                  : !MatchPositional(info, params.toArray(), &bound)) {
            continue;
        }
        QVector<QJsonValue> values;
        values.reserve(info.parameters.size());
        for (int p = 0; p < info.parameters.size(); ++p) {
            values.append(named             ? params.toObject().value(info.parameters.at(p).name)
                          : bound.at(p) < 0 ? QJsonValue(QJsonValue::Undefined)
                                            : params.toArray().at(bound.at(p)));
        }
        return invoke(request, index, values);
    }
    return ErrorFor(request, QJsonRpc::InvalidParams, QStringLiteral("invalid parameters"));
}

QJsonRpcMessage QJsonRpcServicePrivate::invoke(const QJsonRpcMessage& request, int index,
                                               const QVector<QJsonValue>& values) {
    // A copy: the slot may run nested event loops in which the tables change.
    const MethodInfo info = invokableMethodHash.value(index);
    const bool returnsVariant = info.returnType == QMetaType::QVariant;
    QVariant returned;
    if (info.returnType != QMetaType::Void && !returnsVariant) {
        returned = QVariant(info.returnType, nullptr);
    }
    // The arguments must not move while the call holds pointers into them.
    std::vector<QVariant> arguments;
    arguments.reserve(info.parameters.size());
    QVarLengthArray<void*, 11> pointers;
    pointers.append(returnsVariant                       ? &returned
                    : info.returnType == QMetaType::Void ? nullptr
                                                         : returned.data());
    for (int p = 0; p < info.parameters.size(); ++p) {
        const ParameterInfo& param = info.parameters.at(p);
        arguments.push_back(BindValue(param.type, values.at(p)));
        QVariant& argument = arguments.back();
        const bool isVariant = param.type == QMetaType::QVariant;
        if (!argument.isValid() || (!isVariant && argument.userType() != param.type)) {
            const QString text = values.at(p).isUndefined()
                                     ? QStringLiteral("failed to construct default object for '%1'")
                                     : QStringLiteral("failed to convert from JSON for '%1'");
            return ErrorFor(request, QJsonRpc::InvalidParams, text.arg(param.name));
        }
        pointers.append(isVariant ? &argument : argument.data());
    }
    if (q_ptr->qt_metacall(QMetaObject::InvokeMetaMethod, index, pointers.data()) >= 0) {
        const QString method = QString::fromLatin1(q_ptr->metaObject()->method(index).name());
        return ErrorFor(request, QJsonRpc::InvalidRequest,
                        QStringLiteral("dispatch for method '%1' failed").arg(method));
    }
    if (delayedResponse) {
        delayedResponse = false;
        return QJsonRpcMessage();
    }
    return request.createResponse(BuildResult(info, returned, arguments));
}
