// Private part of QJsonRpcService: the invokable cache (which meta-methods can be
// called, and the JSON kinds their parameters expect), the matching of a message's
// params to one overload, the binding of JSON values to typed arguments and the
// JSON form of results. Thread of the service.
//
// Trial order among overloads of one name: those whose signature does not contain
// "QVariant" first, the last declared first; then those that contain "QVariant", in
// declaration order.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QMetaMethod>
#include <QString>
#include <QVariant>
#include <QVector>

#include "QJsonRpcServiceRequest.h"

class QJsonRpcService;

// One declared parameter of a callable method.
struct ParameterInfo {
    ParameterInfo(const QString& name = QString(), int type = 0, bool out = false);

    int type;      // meta-type id
    int jsType;    // expected JSON kind (QJsonValue::Type); Undefined accepts any
    QString name;  // declared name: the key of a named parameter
    bool out;      // a non-const reference: its final value is part of the result
};

// One callable meta-method.
struct MethodInfo {
    MethodInfo();
    explicit MethodInfo(const QMetaMethod& method);

    QVector<ParameterInfo> parameters;
    int returnType;  // meta-type id; 43 (void) by default
    bool valid;      // false when a type is unknown to the meta-type system
    bool hasOut;
};

class QJsonRpcServicePrivate {
public:
    explicit QJsonRpcServicePrivate(QJsonRpcService* parent);

    // Builds the method table and the name index from the service's meta-object.
    void cacheInvokableInfo();

    // Steps of QJsonRpcService::dispatch: find the overload, bind, invoke, answer.
    QJsonRpcMessage dispatch(const QJsonRpcMessage& request);

    static int convertVariantTypeToJSType(int type);
    // The JSON form of a returned value; may convert value in place.
    static QJsonValue convertReturnValue(QVariant& value);

    QHash<int, MethodInfo> invokableMethodHash;          // meta-method index -> description
    QHash<QByteArray, QList<int>> invokableMethodIndex;  // name -> indexes, trial order
    QJsonRpcServiceRequest currentRequest;
    bool delayedResponse = false;
    QJsonRpcService* const q_ptr;

    // Meta-type id of QJsonRpcMessage, registered at program start so that messages
    // travel through queued calls (a delayed answer from another thread).
    static const int qjsonRpcMessageType;

private:
    QJsonRpcMessage invoke(const QJsonRpcMessage& request, int index,
                           const QVector<QJsonValue>& values);
};
