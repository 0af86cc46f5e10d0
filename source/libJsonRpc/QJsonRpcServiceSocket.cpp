// A JSON-RPC socket that serves services itself (see QJsonRpcServiceSocket.h).
#include "QJsonRpcServiceSocket.h"

QJsonRpcServiceSocket::QJsonRpcServiceSocket(QIODevice* device, QObject* parent)
    : QJsonRpcSocket(device, parent) {}

QJsonRpcServiceSocket::~QJsonRpcServiceSocket() = default;

void QJsonRpcServiceSocket::processRequestMessage(const QJsonRpcMessage& message) {
    processMessage(this, message);
}
