// The per-user single-instance lock; see InstanceLock.h.
#include "host/InstanceLock.h"

#include <unistd.h>
#include <QFile>
#include <QLockFile>
#include <memory>
#include <mutex>

#include "core/AppPath.h"
#include "log/Logger.h"
#include "service/ServiceName.h"

namespace {

std::mutex g_lockMutex;
std::unique_ptr<QLockFile> g_lockFile;  // under g_lockMutex; set while held

void InstanceLockLog(int line, const QString& message) {
    WriteLog(LOG_ALL, "InstanceLock", line, message);
}

}  // namespace

bool CInstanceLock::Acquire() {
    std::lock_guard<std::mutex> guard(g_lockMutex);
    if (g_lockFile) {
        return true;
    }
    auto lockFile = std::make_unique<QLockFile>(Path());
    // Age never makes a lock stale: a service runs for days. Only a holder that no
    // longer runs does.
    lockFile->setStaleLockTime(0);
    if (!lockFile->tryLock(0)) {
        if (lockFile->error() != QLockFile::LockFailedError) {
            InstanceLockLog(__LINE__, QStringLiteral("Cannot create the lock file %1 (error %2).")
                                          .arg(Path())
                                          .arg(lockFile->error()));
        }
        return false;
    }
    QFile::setPermissions(Path(), QFile::ReadOwner | QFile::WriteOwner);
    g_lockFile = std::move(lockFile);
    return true;
}

void CInstanceLock::Release() {
    std::lock_guard<std::mutex> guard(g_lockMutex);
    if (g_lockFile) {
        g_lockFile->unlock();
        g_lockFile.reset();
    }
}

bool CInstanceLock::IsHeld() {
    std::lock_guard<std::mutex> guard(g_lockMutex);
    return g_lockFile != nullptr;
}

QString CInstanceLock::Path() {
    return GetLockPath(
        QStringLiteral("%1.%2").arg(QLatin1String(kBaseName), AccountNameOrUid(::getuid())));
}
