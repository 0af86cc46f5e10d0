// The JSON-RPC endpoint of one HTTP connection (see QJsonRpcHttpServerRpcSocket.h).
#include "http/QJsonRpcHttpServerRpcSocket.h"

#include <QIODevice>

QJsonRpcHttpServerRpcSocket::QJsonRpcHttpServerRpcSocket(QIODevice* device, QObject* parent)
    : QJsonRpcSocket(device, parent) {
    if (device != nullptr) {
        disconnect(device, SIGNAL(readyRead()), this, SLOT(_q_processIncomingData()));
    }
}
