// The JSON-RPC endpoint of one HTTP connection (see QJsonRpcHttpServerRpcSocket.h).
#include "http/QJsonRpcHttpServerRpcSocket.h"

#include "http/HttpAnswerDevice.h"
#include "http/HttpReplies.h"

QJsonRpcHttpServerRpcSocket::QJsonRpcHttpServerRpcSocket(CHttpAnswerDevice* device, QObject* parent)
    : QJsonRpcSocket(device, parent), m_pDevice(device) {
    if (device != nullptr) {
        disconnect(device, SIGNAL(readyRead()), this, SLOT(_q_processIncomingData()));
    }
}

void QJsonRpcHttpServerRpcSocket::writeMessage(const QJsonRpcMessage& message,
                                               const QByteArray& json) {
    // The status the text gives when read back as a message: its type follows
    // the keys the text holds.
    const int status = AnswerStatus(QJsonRpcMessage::fromObject(message.toObject()));
    m_pDevice->WriteAnswer(json, status);
}
