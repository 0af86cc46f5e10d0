// A JSON-RPC socket without a stream: it records every message the provider sends
// through it, and can pretend its client has gone (invalid). Test thread.
#pragma once

#include <QList>

#include "QJsonRpcAbstractSocket.h"

namespace sxtest {

class CRecordingSocket : public QJsonRpcAbstractSocket {
    Q_OBJECT
public:
    using QJsonRpcAbstractSocket::QJsonRpcAbstractSocket;

    bool isValid() const override { return valid; }

    QList<QJsonRpcMessage> sent;
    bool valid = true;

public Q_SLOTS:
    void notify(const QJsonRpcMessage& message) override { sent.append(message); }
};

}  // namespace sxtest
