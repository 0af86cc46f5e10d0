// Scope lock that orders the writers of the settings store across the programs
// of one user: a named system semaphore (System V, one count) taken by the
// constructor and given back by the destructor. When the semaphore can be neither
// opened nor created, or one with that name belongs to someone else, the lock
// falls back to the lock file "<key>.lock" in the data root's "lock" folder,
// tried once without waiting.
//
// The caller goes on whether or not the lock was obtained (IsLocked tells).
// Waiting for the semaphore is bounded: after the time-out the lock is not held.
// The semaphore is acquired with SEM_UNDO, so a holder that dies gives it back.
// The semaphore's name is a hash of the key and the user id, so each user has
// his own; it lives until the system restarts.
//
// Any thread may make one; the object belongs to the thread that made it. The
// lock is not recursive: a thread that holds it must not take it again.
#pragma once

#include <sys/types.h>
#include <QString>
#include <memory>

class QLockFile;

class CCrossProcessLock {
public:
    // Long enough for any write of the store to finish, short enough that a hung
    // program does not stop the others for good.
    static constexpr int kDefaultTimeoutMs = 30000;

    explicit CCrossProcessLock(const QString& key, int timeoutMs = kDefaultTimeoutMs);
    ~CCrossProcessLock();
    CCrossProcessLock(const CCrossProcessLock&) = delete;
    CCrossProcessLock& operator=(const CCrossProcessLock&) = delete;

    bool IsLocked() const { return m_bLocked; }
    bool UsesLockFile() const { return m_bUseLockFile; }
    bool UsesSemaphore() const { return m_bUseSemaphore; }

    // The System V key of the semaphore for a lock key and the current user.
    static key_t SemaphoreKey(const QString& key);

private:
    void TakeLockFile(const QString& key);

    bool m_bLocked = false;
    bool m_bUseLockFile = false;
    bool m_bUseSemaphore = false;
    std::shared_ptr<QLockFile> m_pLockFile;
    int m_nSemaphoreId = -1;
};
