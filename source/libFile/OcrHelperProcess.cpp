// The OCR helper as a process (see OcrHelperProcess.h). /proc/<pid>/stat holds
// "<pid> (<name>) <state> ..."; /proc/<pid>/comm the name and a line feed.
#include "OcrHelperProcess.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// Linux keeps this many bytes of a process name.
constexpr int kProcessNameBytes = 15;

QByteArray ReadProcFile(qint64 pid, const char* name) {
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    // A process that is gone and a file that cannot be read both give empty bytes, which the
    // callers take as not running or not matching.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

qint64 StartDetachedHelper(const QString& program) {
    QProcess process;
    process.setProgram(program);
    process.setWorkingDirectory(QFileInfo(program).absolutePath());
    qint64 pid = 0;
    return process.startDetached(&pid) ? pid : 0;
}

qint64 LocalPeerPid(qintptr descriptor) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (descriptor < 0 ||
        ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return 0;
    }
    return credentials.pid;
}

bool IsPidAlive(qint64 pid) {
    if (pid <= 0) {
        return false;
    }
    const QByteArray stat = ReadProcFile(pid, "stat");
    // The name may itself contain ")", so the last one is sought: in "12 (a) b) S" the state is S,
    // two bytes after it.
    const int nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0 || nameEnd + 2 >= stat.size()) {
        return false;
    }
    const char state = stat.at(nameEnd + 2);
    return state != 'Z' && state != 'X';
}

bool EndHelperProcess(qint64 pid, const QString& program) {
    if (!IsPidAlive(pid)) {
        return false;
    }
    // The cut is made on encoded bytes, not characters, because the kernel's limit counts bytes;
    // comparing the full file name would never match a longer one.
    const QByteArray expected = QFileInfo(program).fileName().toLocal8Bit().left(kProcessNameBytes);
    if (ReadProcFile(pid, "comm").trimmed() != expected) {
        return false;
    }
    // SIGKILL cannot be caught, so the helper gets no chance to clean up; true means sent, not yet
    // ended.
    return ::kill(pid_t(pid), SIGKILL) == 0;
}
