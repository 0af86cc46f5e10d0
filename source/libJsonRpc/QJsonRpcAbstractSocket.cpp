// The interface of a JSON-RPC endpoint (see QJsonRpcAbstractSocket.h). The base
// implementations send nothing: a socket without a transport answers every call
// with nothing (null reply, Invalid message).
#include "QJsonRpcAbstractSocket.h"

#include "JsonRpcDebug.h"
#include "QJsonRpcAbstractSocketPrivate.h"

// The private part made here passes to the other constructor, whose d_ptr owns it from then on.
QJsonRpcAbstractSocket::QJsonRpcAbstractSocket(QObject* parent)
    : QJsonRpcAbstractSocket(*new QJsonRpcAbstractSocketPrivate, parent) {}

// Takes ownership of dd although it comes by reference: it must have been made with new and must
// not be deleted by the caller.
QJsonRpcAbstractSocket::QJsonRpcAbstractSocket(QJsonRpcAbstractSocketPrivate& dd, QObject* parent)
    : QObject(parent), d_ptr(&dd) {
    // Messages travel through queued connections (answers from other threads).
    qRegisterMetaType<QJsonRpcMessage>("QJsonRpcMessage");
}

// Defined here and not in the header because unique_ptr needs the complete private type to delete
// it, and the header only declares that type.
QJsonRpcAbstractSocket::~QJsonRpcAbstractSocket() = default;

bool QJsonRpcAbstractSocket::isValid() const {
    return false;
}

void QJsonRpcAbstractSocket::setDefaultRequestTimeout(int msecs) {
    // Zero is accepted; a negative value leaves the earlier timeout in force, with a trace only
    // while diagnostics are on.
    if (msecs < 0) {
        if (JsonRpcDebugEnabled()) {
            qDebug() << "Cannot set a negative request timeout msecs value";
        }
        return;
    }
    d_ptr->defaultRequestTimeout = msecs;
}

int QJsonRpcAbstractSocket::getDefaultRequestTimeout() const {
    return d_ptr->defaultRequestTimeout;
}

bool QJsonRpcAbstractSocket::isFinish() const {
    return m_finish;
}

void QJsonRpcAbstractSocket::setFinish(bool finish) {
    m_finish = finish;
}

// Returns at once whatever the timeout, since nothing is sent that could be waited for.
QJsonRpcMessage QJsonRpcAbstractSocket::sendMessageBlocking(const QJsonRpcMessage&, int) {
    return QJsonRpcMessage();
}

// Callers must be ready for a null reply before they connect to it or wait on it.
QJsonRpcServiceReply* QJsonRpcAbstractSocket::sendMessage(const QJsonRpcMessage&) {
    return nullptr;
}

QJsonRpcMessage QJsonRpcAbstractSocket::invokeRemoteMethodBlocking(
    const QString&, int, const QVariant&, const QVariant&, const QVariant&, const QVariant&,
    const QVariant&, const QVariant&, const QVariant&, const QVariant&, const QVariant&,
    const QVariant&) {
    return QJsonRpcMessage();
}

// An int as second argument selects the overload with a timeout: in a call with "m" and 5, the 5
// is taken as milliseconds, not as arg1. Wrap a leading integer parameter in a QVariant to land
// here.
QJsonRpcMessage QJsonRpcAbstractSocket::invokeRemoteMethodBlocking(
    const QString& method, const QVariant& arg1, const QVariant& arg2, const QVariant& arg3,
    const QVariant& arg4, const QVariant& arg5, const QVariant& arg6, const QVariant& arg7,
    const QVariant& arg8, const QVariant& arg9, const QVariant& arg10) {
    // This call is virtual, so a subclass that overrides just the timeout overload also serves
    // calls made through this one, with the default timeout read at each call.
    return invokeRemoteMethodBlocking(method, d_ptr->defaultRequestTimeout, arg1, arg2, arg3, arg4,
                                      arg5, arg6, arg7, arg8, arg9, arg10);
}

QJsonRpcServiceReply* QJsonRpcAbstractSocket::invokeRemoteMethod(const QString&, const QVariant&,
                                                                 const QVariant&, const QVariant&,
                                                                 const QVariant&, const QVariant&,
                                                                 const QVariant&, const QVariant&,
                                                                 const QVariant&, const QVariant&,
                                                                 const QVariant&) {
    return nullptr;
}
