// The files that make this process the user's running index service: its data
// root, its instance lock files and the sockets it serves. Record remembers each
// one's device and inode number; FindGone names the first that no longer exists
// or is another file now (removed and made anew), which the indexer's status
// pass checks so that a service whose files were taken away stops instead of
// indexing into unlinked files beside a second service.
//
// Process-wide state under one mutex; any thread.
#pragma once

#include <QString>
#include <QStringList>

class CServiceFootprint {
public:
    // Replaces what was recorded with paths as they are now; a path that does not
    // exist now is left out.
    static void Record(const QStringList& paths);
    // The first recorded path that is gone or is another file now; empty while
    // every one is in place, or when nothing was recorded.
    static QString FindGone();
};
