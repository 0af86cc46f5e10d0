// Hand-over to a running search program (see HandOver.h).
#include "HandOver.h"

#include "client/RpcClientSxGui.h"

bool HandOverCall(const std::function<bool(CRpcClientSxGui&)>& call) {
    CRpcClientSxGui client;
    if (!client.Connect()) {
        return false;
    }
    if (call(client)) {
        return true;
    }
    // A call that failed while the connection held was refused or timed out; it still counts, so
    // this start opens no second window.
    return client.LastStatus() != ERpcCallStatus::NotConnected;
}

bool HandOverToRunningInstance() {
    return HandOverCall([](CRpcClientSxGui& client) { return client.ShowSerlix(); });
}
