// The library's diagnostics switch (see JsonRpcDebug.h).
#include "JsonRpcDebug.h"

#include <QtGlobal>

bool JsonRpcDebugEnabled() {
    return !qEnvironmentVariableIsEmpty("QJSONRPC_DEBUG");
}
