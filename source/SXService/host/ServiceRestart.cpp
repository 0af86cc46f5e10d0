// Handing the index service over to a fresh process (see ServiceRestart.h).
#include "host/ServiceRestart.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <cerrno>
#include <cstring>

#include "log/Logger.h"

namespace {

constexpr char kRestartAfterPidVariable[] = "SX_RESTART_AFTER_PID";
constexpr char kServiceRunVariable[] = "QTSERVICE_RUN";

// Waits for the end of any process (not only a child) without polling its state.
void WaitForProcessEnd(pid_t pid) {
    // Called through syscall() to get a descriptor that poll() reports as readable once the
    // process ends, which works for a process that is not our child, where waitpid() would fail.
    const int pidFd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidFd < 0) {
        // ESRCH means the process has already ended, which is the outcome wanted, so nothing is
        // logged. After any other error the caller goes on without waiting.
        if (errno != ESRCH) {
            SX_LOG(QStringLiteral("Cannot wait for process %1: %2")
                       .arg(pid)
                       .arg(QString::fromLocal8Bit(strerror(errno))));
        }
        return;
    }
    pollfd entry{pidFd, POLLIN, 0};
    int ready = 0;
    // A signal can end poll() early with EINTR; the retry starts again with the full timeout.
    do {
        ready = poll(&entry, 1, kReplacedServiceWaitMs);
    } while (ready < 0 && errno == EINTR);
    close(pidFd);
    if (ready == 0) {
        SX_LOG(QStringLiteral("Process %1 still runs; starting anyway.").arg(pid));
    }
}

}  // namespace

bool StartReplacementService() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QLatin1String(kServiceRunVariable));
    environment.insert(QLatin1String(kRestartAfterPidVariable),
                       QString::number(QCoreApplication::applicationPid()));
    QProcess launcher;
    launcher.setProgram(QCoreApplication::applicationFilePath());
    launcher.setProcessEnvironment(environment);
    launcher.setWorkingDirectory(QCoreApplication::applicationDirPath());
    // Detached, so the copy outlives both this QProcess object and this process. Success means
    // only that the program was started; the copy then waits for this process to end.
    if (!launcher.startDetached()) {
        SX_LOG(QStringLiteral("Could not start %1: %2")
                   .arg(launcher.program(), launcher.errorString()));
        return false;
    }
    return true;
}

void WaitForReplacedService() {
    const QByteArray text = qgetenv(kRestartAfterPidVariable);
    if (text.isEmpty()) {
        return;
    }
    qunsetenv(kRestartAfterPidVariable);
    bool ok = false;
    const qint64 pid = text.toLongLong(&ok);
    // Waiting for our own PID could end only by the timeout, so that value is ignored like text
    // that is not a positive number.
    if (!ok || pid <= 0 || pid == QCoreApplication::applicationPid()) {
        return;
    }
    WaitForProcessEnd(pid_t(pid));
}
