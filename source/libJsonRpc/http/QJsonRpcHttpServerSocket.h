// One connection of the JSON-RPC HTTP server: reads one HTTP/1.1 request, checks
// its head (HttpRequestRules.h), answers a CORS preflight or a refusal itself, and
// announces the body as a JSON-RPC message (messageReceived). The JSON text that the
// services then send back (writeAnswer, whole, with its status) becomes the HTTP reply.
// One request per connection: after the reply nothing more is read or answered.
// The socket deletes itself once the connection has ended.
//
// Every reply ends the connection: the socket stops sending, drops whatever the
// client still sends, and closes when the client does or when the idle time runs
// out (closing at once with unread bytes would reset the connection and could
// destroy the reply before the client reads it). A client that sends nothing for the
// idle time (HttpIdleTimeoutMs) loses the connection, also while it waits for an
// answer that never comes (a notification has none).
//
//   malformed request   400 "Bad Request"          body over the cap  413
//   refused head        the verdict's status and reason (HttpRequestRules.h)
//   refused connection  the status given to refuse (403 for another user's client)
//
// Lives on one of the server's I/O threads (HttpIoThreads.h); the services run on
// the server's thread, reached through queued signals (HttpAnswerDevice.h).
#pragma once

#include <QByteArray>
#include <QSslSocket>
#include <QStringList>
#include <QTimer>

#include "QJsonRpcMessage.h"
#include "http/HttpRequestReader.h"

class QJsonRpcHttpServerSocket : public QSslSocket {
    Q_OBJECT
public:
    explicit QJsonRpcHttpServerSocket(QObject* parent = nullptr);
    ~QJsonRpcHttpServerSocket() override;

    // Origins whose pages may read the answers (Access-Control-Allow-Origin).
    void setAllowedOrigins(const QStringList& origins) { m_qslAllowedOrigins = origins; }

    // Answers statusCode before any request is read and ends the connection as
    // every reply does; nothing the client sends is served.
    void refuse(int statusCode);

Q_SIGNALS:
    void messageReceived(const QJsonRpcMessage& message);

public Q_SLOTS:
    // The way in for the services' answer, one whole JSON text and the status of the
    // reply that carries it: writes the HTTP reply around it. A second answer is
    // dropped.
    void writeAnswer(const QByteArray& json, int status);

private Q_SLOTS:
    void readIncomingData();
    void shutdownWhenSent();

private:
    enum State {
        Reading,    // the request is being read
        Answering,  // the request went to the services; waiting for their answer
        Closing     // the reply is out; waiting for the client to leave
    };

    bool acceptHead();
    void refuseRequest();
    void dispatchRequest();
    void sendOptionsResponse(int statusCode);
    void sendErrorResponse(int statusCode, const QString& message);
    void writeReply(const QByteArray& reply);

    CHttpRequestReader m_reader;
    QStringList m_qslAllowedOrigins;
    QTimer m_idleTimer;
    State m_eState = Reading;
    bool m_bWriteShut = false;
};
