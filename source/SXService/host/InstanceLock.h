// The per-user single-instance lock of the index service: an exclusive lock
// (flock) on two lock files, "sxservice.<user>.lock" in the user's runtime folder
// and the same name in the data root's "lock" folder. The runtime one is what a
// second start meets even when the data root has been removed while the service
// runs; the data root's one still keeps out a service started with another
// runtime folder on the same data root. The runtime folder is $XDG_RUNTIME_DIR
// when it is an owner-only folder of ours, else "<system temp>/serlix-<uid>"
// (made 0700, refused when someone else's), else only the data root's lock is
// taken. Each file records its holder as QLockFile does: PID, program name and
// host name, one per line. The kernel drops the lock with its holder, so the
// lock of a process that no longer runs is simply taken; a live holder keeps it
// however old it is. Only the holder may reset the index status block or serve
// the service's sockets.
//
// Process-wide state under one mutex; any thread.
#pragma once

#include <QString>
#include <QStringList>

class CInstanceLock {
public:
    // The base of the lock files' names, before the user.
    static constexpr const char kBaseName[] = "sxservice";

    // Tries the lock once without waiting; true when this process holds it (also
    // when it already did).
    static bool Acquire();
    // Gives the lock up and removes its files (a restart hands it to the next
    // process); no-op when not held.
    static void Release();
    static bool IsHeld();
    // The lock file that records the holder: the runtime folder's one (the data
    // root's when there is no usable runtime folder).
    static QString Path();
    // Every lock file of the lock, Path() first.
    static QStringList Paths();
};
