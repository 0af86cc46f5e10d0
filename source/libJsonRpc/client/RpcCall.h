// One request to a local JSON-RPC service, awaited in a local event loop on the
// calling thread until its answer comes, the connection is lost or the wait runs
// out, whichever is first. The clients of the local services build on it so that a
// caller can tell "not connected", "timeout" and "error" apart and success is
// reported only for a real answer.
// While it waits, every other event of the thread is served (incoming requests
// included), so code around a call must allow re-entrance. Thread of the socket.
#pragma once

#include <QString>
#include <QVariantList>

#include "QJsonRpcMessage.h"

class QJsonRpcSocket;
class QLocalSocket;

// How a call ended.
enum class ERpcCallStatus {
    Ok,            // a Response came back
    NotConnected,  // no connection, or it was lost before the answer
    Timeout,       // no answer within the wait
    Error          // an Error answer, or a Response the caller cannot use
};

struct RpcCallResult {
    ERpcCallStatus status = ERpcCallStatus::NotConnected;
    QJsonRpcMessage answer;  // the Response or Error that came; Invalid otherwise
};

// Sends the request method(args...) (no "params" when args is empty) over rpc, whose
// device is device, and waits at most waitMs for its answer.
RpcCallResult CallAndWait(QJsonRpcSocket& rpc, QLocalSocket& device, const QString& method,
                          const QVariantList& args, int waitMs);

// Ok only when the answer is a Response whose result is the Boolean true; a
// Response with any other result becomes Error.
ERpcCallStatus RequireTrueResult(const RpcCallResult& call);
