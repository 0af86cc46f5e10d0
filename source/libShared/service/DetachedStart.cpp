// Detached start with every standard stream on /dev/null; see the header.
#include "service/DetachedStart.h"

#include <QProcess>

bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingDir,
                   qint64* pid) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDir);
    // Qt starts a detached process in a new session (setsid) and applies these
    // redirections to it; without them it inherits the starter's streams.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached(pid);
}
