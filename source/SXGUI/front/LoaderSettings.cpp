// The index loading constants and their test seams; see the header.
#include "front/LoaderSettings.h"

#include <QFileInfo>

#include "core/AppPath.h"
#include "service/ServiceName.h"

namespace {

int PositiveFromEnv(const char* variable, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(variable, &ok);
    return ok && value > 0 ? value : fallback;
}

}  // namespace

QString IndexServiceProgram() {
    static const QString program =
        qEnvironmentVariableIsEmpty("SX_SERVICE_PROGRAM")
            ? JoinPath(GetProgramDir(), QString::fromLatin1(kIndexServiceName), false)
            : qEnvironmentVariable("SX_SERVICE_PROGRAM");
    return program;
}

QString IndexServiceProcessName() {
    return QFileInfo(IndexServiceProgram()).fileName();
}

int LoadPollMs() {
    static const int ms = PositiveFromEnv("SX_GUI_LOAD_POLL_MS", 1000);
    return ms;
}

int ServiceStartWaitMs() {
    static const int ms = PositiveFromEnv("SX_GUI_SERVICE_WAIT_MS", 3000);
    return ms;
}

int IndexCreateWaitMs() {
    // The first index of a large disk can take long; the wait also ends when the
    // service stops.
    static const int ms = PositiveFromEnv("SX_GUI_INDEX_CREATE_WAIT_MS", 30 * 60 * 1000);
    return ms;
}
