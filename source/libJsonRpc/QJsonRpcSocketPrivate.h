// Private part of QJsonRpcSocket: the device, the stream splitter holding received
// bytes not yet taken as a document, and the table of requests waiting for their
// answer. Sockets over other transports derive from it and may override how incoming
// data is read. Thread of the owning socket.
#pragma once

#include <QHash>
#include <QIODevice>
#include <QPointer>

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

    QPointer<QIODevice> device;
    CJsonStreamSplitter buffer;
    QHash<int, QPointer<QJsonRpcServiceReply>> replies;
    QJsonRpcSocket* const q_ptr;

private:
    bool handleFrame(const QByteArray& frame);
    void answerParseError();
};
