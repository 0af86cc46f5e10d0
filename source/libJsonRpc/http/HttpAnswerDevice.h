// The server's side of one HTTP connection that lives on an I/O thread
// (HttpIoThreads.h): the device through which the connection's JSON-RPC endpoint
// answers, on the server's thread with the endpoint and the services. Each answer
// the endpoint gives (WriteAnswer: its whole JSON text and the HTTP status that
// carries it) goes to the connection as answerWritten (queued to the I/O thread);
// raw writes are refused. The request the connection read arrives as
// messageReceived, and its end as clientLeft (both queued from the I/O thread).
// Once the client has left the device is closed, so the endpoint is no longer
// valid and a late answer is dropped.
// Write-only and unbuffered: nothing is ever read from it.
// Thread of the HTTP server.
#pragma once

#include <QByteArray>
#include <QIODevice>

#include "QJsonRpcMessage.h"

class CHttpAnswerDevice : public QIODevice {
    Q_OBJECT
public:
    explicit CHttpAnswerDevice(QObject* parent = nullptr);

    bool isSequential() const override { return true; }

    void WriteAnswer(const QByteArray& json, int status);

Q_SIGNALS:
    void answerWritten(const QByteArray& json, int status);
    void messageReceived(const QJsonRpcMessage& message);
    void clientLeft();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;
};
