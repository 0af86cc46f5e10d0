// The per-user single-instance lock of the index service: one lock file,
// "<data root>/lock/sxservice.<user>.lock" (QLockFile's format: the holder's PID,
// program name and host name, one per line). Only the process holding it may reset
// the index status block or serve the service's sockets. A lock whose holder no
// longer runs is stale and taken over; a live holder keeps it however old it is.
//
// Process-wide state under one mutex; any thread.
#pragma once

#include <QString>

class CInstanceLock {
public:
    // The base of the lock file's name, before the user.
    static constexpr const char kBaseName[] = "sxservice";

    // Tries the lock once without waiting; true when this process holds it (also
    // when it already did).
    static bool Acquire();
    // Gives the lock up (a restart hands it to the next process); no-op when not held.
    static void Release();
    static bool IsHeld();
    // The lock file's path ("<base>.<user>" below the data root's "lock" folder).
    static QString Path();
};
