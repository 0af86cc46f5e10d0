// Starting a new instance of the search program (see SelfRestart.h).
#include "window/SelfRestart.h"

#include <QCoreApplication>
#include <QProcess>

#include "log/Logger.h"

namespace {

// Starts the program again through a replaceable launcher. It lives in a function-local static,
// which SetLauncher overwrites and StartNewInstance reads; while it is empty, QProcess starts the
// program instead.
CSelfRestart::Launcher& CurrentLauncher() {
    static CSelfRestart::Launcher launcher;
    return launcher;
}

}  // namespace

bool CSelfRestart::StartNewInstance() {
    const QString program = QCoreApplication::applicationFilePath();
    const QStringList arguments{QStringLiteral("/ns")};
    const Launcher& launcher = CurrentLauncher();
    // A detached process survives this one's quit. True means that it was launched, not that it
    // has finished starting up.
    const bool started =
        launcher ? launcher(program, arguments) : QProcess::startDetached(program, arguments);
    SX_LOG(QString::fromLatin1(started ? "Start new instance %1 /ns." : "Cannot start %1 /ns.")
               .arg(program));
    return started;
}

void CSelfRestart::SetLauncher(Launcher launcher) {
    CurrentLauncher() = std::move(launcher);
}
