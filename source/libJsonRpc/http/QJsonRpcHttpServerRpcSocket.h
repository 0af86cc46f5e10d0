// The JSON-RPC endpoint of one HTTP connection: the services answer through it.
// Raw HTTP bytes never reach the JSON-RPC stream framing (the HTTP socket reads
// them and hands the request body on through the server); answers written to its
// device (an answer device, HttpAnswerDevice.h) go to the HTTP socket, which wraps
// them in the HTTP reply.
// Thread of the HTTP server.
#pragma once

#include "QJsonRpcSocket.h"

class QIODevice;

class QJsonRpcHttpServerRpcSocket : public QJsonRpcSocket {
    Q_OBJECT
public:
    QJsonRpcHttpServerRpcSocket(QIODevice* device, QObject* parent = nullptr);
};
