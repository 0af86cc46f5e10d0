// A JSON-RPC socket that serves services itself: every request or notification it
// receives goes to its own service provider, which dispatches it and answers on this
// socket. Lives on the thread of its device.
#pragma once

#include "QJsonRpcServiceProvider.h"
#include "QJsonRpcSocket.h"

class QJsonRpcServiceSocket : public QJsonRpcSocket, public QJsonRpcServiceProvider {
    Q_OBJECT
public:
    explicit QJsonRpcServiceSocket(QIODevice* device, QObject* parent = nullptr);
    ~QJsonRpcServiceSocket() override;

protected:
    void processRequestMessage(const QJsonRpcMessage& message) override;
};
