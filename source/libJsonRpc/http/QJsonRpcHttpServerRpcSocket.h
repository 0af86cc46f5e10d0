// The JSON-RPC endpoint of one HTTP connection: the services answer through it.
// Raw HTTP bytes never reach the JSON-RPC stream framing (the HTTP socket reads
// them and hands the request body on through the server); each answer goes to its
// answer device (HttpAnswerDevice.h) as its JSON text with the HTTP status that
// carries it, so the HTTP socket wraps it in the reply without reading it again.
// Thread of the HTTP server.
#pragma once

#include <QPointer>

#include "QJsonRpcSocket.h"

class CHttpAnswerDevice;

class QJsonRpcHttpServerRpcSocket : public QJsonRpcSocket {
    Q_OBJECT
public:
    QJsonRpcHttpServerRpcSocket(CHttpAnswerDevice* device, QObject* parent = nullptr);

protected:
    void writeMessage(const QJsonRpcMessage& message, const QByteArray& json) override;

private:
    QPointer<CHttpAnswerDevice> m_pDevice;
};
