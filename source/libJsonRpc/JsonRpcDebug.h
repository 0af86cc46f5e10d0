// The library's diagnostics switch: framework debug lines are written only while
// the environment variable "QJSONRPC_DEBUG" is non-empty. Read anew at every call,
// so a test or a running program may turn it on and off. Any thread.
#pragma once

// True while "QJSONRPC_DEBUG" is set to a non-empty value.
bool JsonRpcDebugEnabled();
