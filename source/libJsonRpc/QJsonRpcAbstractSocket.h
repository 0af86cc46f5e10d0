// The interface of a JSON-RPC endpoint: send a message, send a request and get its
// answer (through a reply object or by a blocking wait), and the signal that
// announces every received message. Also the finish flag that the service provider
// sets once it has dispatched a message from this socket, so that a server knows it
// may delete the socket when its client leaves. Lives on one thread.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

#include "QJsonRpcMessage.h"

class QJsonRpcAbstractSocketPrivate;
class QJsonRpcServiceReply;

class QJsonRpcAbstractSocket : public QObject {
    Q_OBJECT
public:
    explicit QJsonRpcAbstractSocket(QObject* parent = nullptr);
    ~QJsonRpcAbstractSocket() override;

    virtual bool isValid() const;  // here: false

    // A negative value is refused and changes nothing.
    void setDefaultRequestTimeout(int msecs);
    int getDefaultRequestTimeout() const;

    bool isFinish() const;
    void setFinish(bool finish);

Q_SIGNALS:
    void messageReceived(const QJsonRpcMessage& message);

public Q_SLOTS:
    virtual void notify(const QJsonRpcMessage& message) = 0;
    virtual QJsonRpcMessage sendMessageBlocking(const QJsonRpcMessage& message, int msecs = 30000);
    virtual QJsonRpcServiceReply* sendMessage(const QJsonRpcMessage& message);
    virtual QJsonRpcMessage invokeRemoteMethodBlocking(
        const QString& method, int msecs, const QVariant& arg1 = QVariant(),
        const QVariant& arg2 = QVariant(), const QVariant& arg3 = QVariant(),
        const QVariant& arg4 = QVariant(), const QVariant& arg5 = QVariant(),
        const QVariant& arg6 = QVariant(), const QVariant& arg7 = QVariant(),
        const QVariant& arg8 = QVariant(), const QVariant& arg9 = QVariant(),
        const QVariant& arg10 = QVariant());
    virtual QJsonRpcMessage invokeRemoteMethodBlocking(
        const QString& method, const QVariant& arg1 = QVariant(), const QVariant& arg2 = QVariant(),
        const QVariant& arg3 = QVariant(), const QVariant& arg4 = QVariant(),
        const QVariant& arg5 = QVariant(), const QVariant& arg6 = QVariant(),
        const QVariant& arg7 = QVariant(), const QVariant& arg8 = QVariant(),
        const QVariant& arg9 = QVariant(), const QVariant& arg10 = QVariant());
    virtual QJsonRpcServiceReply* invokeRemoteMethod(
        const QString& method, const QVariant& arg1 = QVariant(), const QVariant& arg2 = QVariant(),
        const QVariant& arg3 = QVariant(), const QVariant& arg4 = QVariant(),
        const QVariant& arg5 = QVariant(), const QVariant& arg6 = QVariant(),
        const QVariant& arg7 = QVariant(), const QVariant& arg8 = QVariant(),
        const QVariant& arg9 = QVariant(), const QVariant& arg10 = QVariant());

protected:
    QJsonRpcAbstractSocket(QJsonRpcAbstractSocketPrivate& dd, QObject* parent);

    std::unique_ptr<QJsonRpcAbstractSocketPrivate> d_ptr;

private:
    bool m_finish = false;
};
