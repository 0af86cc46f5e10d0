// Private part of QJsonRpcSocket: the device, the stream splitter holding received
// bytes not yet taken as a document, the table of requests waiting for their answer,
// and the budget of unfinished documents shared with the other connections of a
// server (none for a client's socket). Sockets over other transports derive from it
// and may override how incoming data is read. Thread of the owning socket.
#pragma once

#include <QHash>
#include <QIODevice>
#include <QPointer>
#include <memory>

#include "FrameBudget.h"
#include "JsonStreamSplitter.h"
#include "QJsonRpcAbstractSocketPrivate.h"
#include "QJsonRpcMessage.h"
#include "QJsonRpcServiceReply.h"

class QJsonDocument;
class QJsonRpcSocket;

class QJsonRpcSocketPrivate : public QJsonRpcAbstractSocketPrivate {
public:
    QJsonRpcSocketPrivate(QJsonRpcSocket* owner, QIODevice* device);
    ~QJsonRpcSocketPrivate() override;

    // Reads what the device has and handles every complete document in it.
    virtual void _q_processIncomingData();

    // Announces one received message, then routes it: answers to their waiting
    // replies, everything else to the owner's processRequestMessage. False when the
    // owner was destroyed meanwhile.
    bool handleMessage(const QJsonRpcMessage& message);

    // Takes part in a server's budget of unfinished documents from now on.
    void setFrameBudget(std::shared_ptr<CFrameBudget> shared);

    QPointer<QIODevice> device;
    CJsonStreamSplitter buffer;
    QHash<int, QPointer<QJsonRpcServiceReply>> replies;
    QJsonRpcSocket* const q_ptr;

private:
    bool handleFrames();
    bool handleFrame(const QByteArray& frame);
    void answerWithoutId(QJsonRpc::ErrorCode code, const QString& text);
    void chargeUnfinished();
    void closeDevice();

    std::shared_ptr<CFrameBudget> budget;
    qint64 charged = 0;  // this connection's share of the budget
};
