// The command socket's client wait; see the header.
#include "service/CommandWait.h"

#include <QtGlobal>

int ServiceCommandWaitMs() {
    static const int waitMs = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("SX_SERVICE_COMMAND_WAIT_MS", &ok);
        return ok && value > 0 ? value : kServiceCommandWaitMs;
    }();
    return waitMs;
}
