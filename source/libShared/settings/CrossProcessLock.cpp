// The settings lock; see the header for the contract. Runs on the caller's thread.
#include "settings/CrossProcessLock.h"

#include <sys/ipc.h>
#include <sys/sem.h>
#include <unistd.h>

#include <QFile>
#include <QLockFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>

#include "core/AppPath.h"
#include "log/Logger.h"

namespace {

// Linux leaves the argument type of semctl to the caller.
union SemArg {
    int val;
    semid_ds* buf;
};

// Whether the semaphore was made by this user, for nobody else, as we make it.
bool IsOwnSemaphore(int id) {
    semid_ds info = {};
    SemArg arg;
    arg.buf = &info;
    if (semctl(id, 0, IPC_STAT, arg) != 0) {
        return false;
    }
    const uid_t uid = geteuid();
    return info.sem_perm.uid == uid && info.sem_perm.cuid == uid &&
           (info.sem_perm.mode & 0077) == 0 && info.sem_nsems == 1;
}

// Opens the semaphore, or creates it with one count; -1 when neither works.
int OpenSemaphore(key_t semKey) {
    int id = semget(semKey, 1, IPC_CREAT | IPC_EXCL | 0600);
    if (id >= 0) {
        // The first operation both makes it available and marks it as ready.
        sembuf post = {0, 1, 0};
        return semop(id, &post, 1) == 0 ? id : -1;
    }
    if (errno != EEXIST) {
        return -1;
    }
    id = semget(semKey, 1, 0600);
    return id >= 0 && IsOwnSemaphore(id) ? id : -1;
}

// Takes one count within timeoutMs; 0 on success, else the errno of the wait
// (EAGAIN after the time-out).
int WaitForSemaphore(int id, int timeoutMs) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::max(nanoseconds(0), deadline - steady_clock::now());
        const auto secs = duration_cast<seconds>(left);
        timespec wait = {static_cast<time_t>(secs.count()),
                         static_cast<long>((left - secs).count())};
        sembuf take = {0, -1, SEM_UNDO};
        if (semtimedop(id, &take, 1, &wait) == 0) {
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

// True when no operation has ever completed on the semaphore: its creator died
// between making it and making it available, so nobody can be holding it.
bool NeverPosted(int id) {
    semid_ds info = {};
    SemArg arg;
    arg.buf = &info;
    return semctl(id, 0, IPC_STAT, arg) == 0 && info.sem_otime == 0;
}

bool AcquireSemaphore(int id, int timeoutMs) {
    const int error = WaitForSemaphore(id, timeoutMs);
    if (error == 0) {
        return true;
    }
    if (error != EAGAIN || !NeverPosted(id)) {
        return false;
    }
    SemArg arg;
    arg.val = 1;  // setting the value is idempotent, so two healers agree
    semctl(id, 0, SETVAL, arg);
    return WaitForSemaphore(id, timeoutMs) == 0;
}

}  // namespace

CCrossProcessLock::CCrossProcessLock(const QString& key, int timeoutMs) {
    m_nSemaphoreId = OpenSemaphore(SemaphoreKey(key));
    if (m_nSemaphoreId < 0) {
        static std::atomic<bool> s_logged{false};
        if (!s_logged.exchange(true)) {
            SX_LOG(QString("Semaphore of lock %1 is unusable (errno %2), using its lock file.")
                       .arg(key)
                       .arg(errno));
        }
        TakeLockFile(key);
        return;
    }
    m_bUseSemaphore = true;
    m_bLocked = AcquireSemaphore(m_nSemaphoreId, timeoutMs);
    if (!m_bLocked) {
        SX_LOG(QString("Lock %1 not obtained within %2 ms, going on without it.")
                   .arg(key)
                   .arg(timeoutMs));
    }
}

CCrossProcessLock::~CCrossProcessLock() {
    if (m_bLocked && m_bUseSemaphore) {
        sembuf give = {0, 1, SEM_UNDO};
        semop(m_nSemaphoreId, &give, 1);
    } else if (m_bLocked && m_bUseLockFile) {
        m_pLockFile->unlock();
    }
    m_bLocked = false;
    m_pLockFile.reset();
}

key_t CCrossProcessLock::SemaphoreKey(const QString& key) {
    // FNV-1a over the key and the user id: every user gets a semaphore of his own.
    const QByteArray name = (key + ':' + QString::number(geteuid())).toUtf8();
    quint32 hash = 2166136261u;
    for (const char byte : name) {
        hash = (hash ^ static_cast<quint8>(byte)) * 16777619u;
    }
    const key_t semKey = static_cast<key_t>(hash);
    return semKey == IPC_PRIVATE ? 1 : semKey;
}

void CCrossProcessLock::TakeLockFile(const QString& key) {
    m_bUseLockFile = true;
    const QString path = GetLockPath(key);
    m_pLockFile = std::make_shared<QLockFile>(path);
    m_bLocked = m_pLockFile->tryLock(0);
    if (!m_bLocked) {
        SX_LOG(QString("Lock file %1 is held by another program, going on without it.").arg(path));
        return;
    }
    // QLockFile creates the file world-readable; it holds only a process id.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
