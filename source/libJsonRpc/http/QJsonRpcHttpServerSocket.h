// One connection of the JSON-RPC HTTP server: reads one HTTP/1.1 request, checks
// its head (HttpRequestRules.h), answers a CORS preflight or a refusal itself, and
// announces the body as a JSON-RPC message (messageReceived). The JSON text that the
// services then write to this device becomes the HTTP reply (writeData). One request
// per connection: after the reply nothing more is read or answered.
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
// Thread of the HTTP server; the services run inside messageReceived.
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

    // Deletes the socket later; while a request of it is being served (a service may
    // run a nested event loop), only once that has returned.
    void deleteWhenIdle();

    // Answers statusCode before any request is read and ends the connection as
    // every reply does; nothing the client sends is served.
    void refuse(int statusCode);

Q_SIGNALS:
    void messageReceived(const QJsonRpcMessage& message);

protected:
    // The way out for the endpoint's answer: collects it until it is one JSON
    // object, then writes the HTTP reply around it.
    qint64 writeData(const char* data, qint64 size) override;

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
    QByteArray m_baResponse;  // answer bytes written by the endpoint, not yet sent
    QStringList m_qslAllowedOrigins;
    QTimer m_idleTimer;
    State m_eState = Reading;
    int m_nDispatchDepth = 0;
    bool m_bDeletePending = false;
    bool m_bWriteShut = false;
};
