// Limits and defaults of the JSON-RPC HTTP interface (see HttpLimits.h).
#include "http/HttpLimits.h"

#include <QtGlobal>

// Two settings come from the environment with a default behind each; a static local holds the
// result, and C++ runs its initialiser once even when threads race.
quint16 HttpServerPort() {
    static const quint16 port = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("SX_RPC_HTTP_PORT", &ok);
        // The range is checked before the cast, since 70000 would wrap to 4464.
        return (ok && value > 0 && value <= 65535) ? static_cast<quint16>(value) : kDefaultHttpPort;
    }();
    return port;
}

int HttpIdleTimeoutMs() {
    static const int ms = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("SX_RPC_HTTP_IDLE_MS", &ok);
        return (ok && value > 0) ? value : kDefaultHttpIdleMs;
    }();
    return ms;
}
