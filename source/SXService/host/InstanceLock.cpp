// The per-user single-instance lock; see InstanceLock.h.
#include "host/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "core/AppPath.h"
#include "log/Logger.h"
#include "service/ServiceName.h"
#include "system/UniqueFd.h"

namespace {

// A holder that removes its file between our open and our lock leaves us a lock
// on a file no one else sees; the open is tried again that many times.
constexpr int kLockAttempts = 3;

void InstanceLockLog(int line, const QString& message) {
    WriteLog(LOG_ALL, "InstanceLock", line, message);
}

// A folder only this user may enter: ours, not a link, no rights for others.
bool IsPrivateFolder(const QString& path) {
    struct stat info {};
    return path.startsWith(QLatin1Char('/')) &&
           ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// The user's runtime folder (see the header); empty when there is none to trust.
QString RuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(runtime)) {
        return runtime;
    }
    const QString own = QDir::tempPath() + QLatin1Char('/') + QLatin1String(kDataFolderName) +
                        QLatin1Char('-') + QString::number(::getuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return IsPrivateFolder(own) ? own : QString();
}

// "<base>.<user>", the lock files' name before ".lock".
QString LockName() {
    return QStringLiteral("%1.%2").arg(QLatin1String(CInstanceLock::kBaseName),
                                       AccountNameOrUid(::getuid()));
}

// Whether path still names the file open at fd.
bool NamesDescriptor(const QByteArray& path, int fd) {
    struct stat named {};
    struct stat open {};
    return ::stat(path.constData(), &named) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Replaces the file's text with this process's PID, program name and host name.
void RecordHolder(int fd) {
    const QByteArray text = QByteArray::number(qint64(::getpid())) + '\n' +
                            QCoreApplication::applicationName().toUtf8() + '\n' +
                            QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.constData(), text.size(), 0) != text.size()) {
        InstanceLockLog(__LINE__, QStringLiteral("Cannot record this process in the lock file."));
    }
}

// The lock on one file, recorded as ours; null when another process holds it or
// the file cannot be made (logged).
std::unique_ptr<CUniqueFd> TakeLockFile(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        auto fd = std::make_unique<CUniqueFd>(
            ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (fd->Get() < 0) {
            InstanceLockLog(__LINE__, QStringLiteral("Cannot create the lock file %1: %2.")
                                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
            return nullptr;
        }
        if (::flock(fd->Get(), LOCK_EX | LOCK_NB) != 0) {
            return nullptr;  // a live holder
        }
        if (NamesDescriptor(name, fd->Get())) {
            ::fchmod(fd->Get(), 0600);
            RecordHolder(fd->Get());
            return fd;
        }
    }
    return nullptr;
}

// One lock file held: its path and the descriptor that holds the lock.
struct HeldFile {
    QString path;
    std::unique_ptr<CUniqueFd> fd;
};

// Removes each file unless it is another one by now, then lets go of the lock.
void DropLockFiles(std::vector<HeldFile>& files) {
    for (HeldFile& file : files) {
        const QByteArray name = QFile::encodeName(file.path);
        if (NamesDescriptor(name, file.fd->Get())) {
            ::unlink(name.constData());
        }
    }
    files.clear();
}

// The files holding the lock; a process that ends normally leaves none behind.
struct HeldFiles {
    std::vector<HeldFile> files;
    ~HeldFiles() { DropLockFiles(files); }
};

std::mutex g_lockMutex;
HeldFiles g_held;  // under g_lockMutex; empty while not held

}  // namespace

bool CInstanceLock::Acquire() {
    std::lock_guard<std::mutex> guard(g_lockMutex);
    if (!g_held.files.empty()) {
        return true;
    }
    std::vector<HeldFile> held;
    for (const QString& path : Paths()) {
        std::unique_ptr<CUniqueFd> fd = TakeLockFile(path);
        if (!fd) {
            DropLockFiles(held);
            return false;
        }
        held.push_back(HeldFile{path, std::move(fd)});
    }
    g_held.files = std::move(held);
    return true;
}

void CInstanceLock::Release() {
    std::lock_guard<std::mutex> guard(g_lockMutex);
    DropLockFiles(g_held.files);
}

bool CInstanceLock::IsHeld() {
    std::lock_guard<std::mutex> guard(g_lockMutex);
    return !g_held.files.empty();
}

QString CInstanceLock::Path() {
    return Paths().first();
}

QStringList CInstanceLock::Paths() {
    // The environment is read once: every call names the same files.
    static const QString runtime = RuntimeFolder();
    const QString dataRootLock = GetLockPath(LockName());
    if (runtime.isEmpty()) {
        return {dataRootLock};
    }
    return {runtime + QLatin1Char('/') + LockName() + QStringLiteral(".lock"), dataRootLock};
}
