// The command socket's client waits; see the header.
#include "service/CommandWait.h"

#include <QtGlobal>

namespace {

// An unset or non-numeric variable leaves ok false, and "0" or "-5" fails the sign test; each
// gives the fallback, so the result is positive whenever fallback is.
int PositiveEnvOr(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

}  // namespace

int ServiceCommandWaitMs() {
    static const int waitMs = PositiveEnvOr("SX_SERVICE_COMMAND_WAIT_MS", kServiceCommandWaitMs);
    return waitMs;
}

int ServiceStopWaitMs() {
    static const int waitMs = PositiveEnvOr("SX_SERVICE_STOP_WAIT_MS", kServiceStopWaitMs);
    return waitMs;
}
