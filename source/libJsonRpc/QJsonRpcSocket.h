// A JSON-RPC endpoint over an open QIODevice (in this system a QLocalSocket): writes
// each message as one compact JSON document (documents follow each other with no
// separator), cuts the incoming bytes back into documents, announces every received
// message, hands requests and notifications to processRequestMessage, and matches
// responses and errors by id to the requests that wait for them.
// Stream rules (frames as CJsonStreamSplitter cuts them): white space between frames
// is skipped; a frame that does not parse, or repeats a key in one object
// (QJsonRpcMessage::parseDocument), is answered with a -32700 "parse error" and
// dropped; a frame that is JSON but no object (a batch array, since batches are not
// supported, a number, a string, a literal) is answered with a -32600 "invalid
// request"; both answers carry a null id, as none could be read. A frame larger than
// CJsonStreamSplitter::kMaxFrameBytes closes the device. The sockets of a server
// share a budget of unfinished documents (CFrameBudget): one whose unfinished
// document would pass it is closed. The device is not owned and must outlive its
// use; when it is destroyed the socket turns invalid.
// Blocking calls run a nested event loop on the calling thread: every other event of
// that thread (incoming requests included) is served meanwhile. Their outcome:
//   Response or Error from the peer    the answer as sent
//   Error -32100 "request timed out"   no answer within the time-out
//   Invalid message                     not connected: the device is gone or closed
// Lives on the thread of its device.
#pragma once

#include <QByteArray>
#include <memory>

#include "QJsonRpcAbstractSocket.h"

class CFrameBudget;
class QIODevice;
class QJsonRpcSocketPrivate;

class QJsonRpcSocket : public QJsonRpcAbstractSocket {
    Q_OBJECT
public:
    explicit QJsonRpcSocket(QIODevice* device, QObject* parent = nullptr);
    ~QJsonRpcSocket() override;

    bool isValid() const override;  // the device exists and is open

    // Books this connection's unfinished document against a budget shared with the
    // other connections of its server; without one only the frame cap holds.
    void setFrameBudget(std::shared_ptr<CFrameBudget> budget);

public Q_SLOTS:
    void notify(const QJsonRpcMessage& message) override;
    QJsonRpcMessage sendMessageBlocking(const QJsonRpcMessage& message, int msecs = 30000) override;
    QJsonRpcServiceReply* sendMessage(const QJsonRpcMessage& message) override;
    QJsonRpcMessage invokeRemoteMethodBlocking(
        const QString& method, int msecs, const QVariant& arg1 = QVariant(),
        const QVariant& arg2 = QVariant(), const QVariant& arg3 = QVariant(),
        const QVariant& arg4 = QVariant(), const QVariant& arg5 = QVariant(),
        const QVariant& arg6 = QVariant(), const QVariant& arg7 = QVariant(),
        const QVariant& arg8 = QVariant(), const QVariant& arg9 = QVariant(),
        const QVariant& arg10 = QVariant()) override;
    QJsonRpcMessage invokeRemoteMethodBlocking(
        const QString& method, const QVariant& arg1 = QVariant(), const QVariant& arg2 = QVariant(),
        const QVariant& arg3 = QVariant(), const QVariant& arg4 = QVariant(),
        const QVariant& arg5 = QVariant(), const QVariant& arg6 = QVariant(),
        const QVariant& arg7 = QVariant(), const QVariant& arg8 = QVariant(),
        const QVariant& arg9 = QVariant(), const QVariant& arg10 = QVariant()) override;
    QJsonRpcServiceReply* invokeRemoteMethod(
        const QString& method, const QVariant& arg1 = QVariant(), const QVariant& arg2 = QVariant(),
        const QVariant& arg3 = QVariant(), const QVariant& arg4 = QVariant(),
        const QVariant& arg5 = QVariant(), const QVariant& arg6 = QVariant(),
        const QVariant& arg7 = QVariant(), const QVariant& arg8 = QVariant(),
        const QVariant& arg9 = QVariant(), const QVariant& arg10 = QVariant()) override;

protected:
    QJsonRpcSocket(QJsonRpcSocketPrivate& dd, QObject* parent);

    // Every received message that is not a Response or an Error; does nothing here.
    virtual void processRequestMessage(const QJsonRpcMessage& message);
    // Writes one outgoing message, json being its compact text, to the open device.
    virtual void writeMessage(const QJsonRpcMessage& message, const QByteArray& json);

    QJsonRpcSocketPrivate* d_func() const;

private Q_SLOTS:
    void _q_processIncomingData();

private:
    friend class QJsonRpcSocketPrivate;
};
