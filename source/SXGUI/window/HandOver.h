// Hands a start's work to the search program that already runs, through its
// service "SXRpcServer.GUI". A hand-over counts once the running program was
// connected and the request went out (answered, refused or not in time): the
// request is then the running program's, and this start ends. It does not count
// when nothing runs or the connection broke before an answer, so that this start
// opens a window of its own. Main thread (the client waits in nested event loops).
#pragma once

#include <functional>

class CRpcClientSxGui;

// Connects and makes the one call; true when handed over as above.
bool HandOverCall(const std::function<bool(CRpcClientSxGui&)>& call);
// Brings the running program's window to the front.
bool HandOverToRunningInstance();
