// Private part of QJsonRpcAbstractSocket: the default request time-out. Socket
// classes derive their own private parts from it. Thread of the owning socket.
#pragma once

class QJsonRpcAbstractSocketPrivate {
public:
    virtual ~QJsonRpcAbstractSocketPrivate() = default;

    int defaultRequestTimeout = 30000;  // ms a blocking call waits unless told otherwise
};
