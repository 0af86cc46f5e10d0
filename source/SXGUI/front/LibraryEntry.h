// The search manager's view of one library: for a local library, which loaded
// drive index holds which of its folders (one index search per volume); for a
// remote library, its address and the hash of its password. Plain values.
#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QtGlobal>

#include "library/LibraryInfo.h"

class CSearch;

// A local library's folders on one volume with a loaded drive index.
struct LibraryDrive {
    QSharedPointer<CSearch> search;  // shared with the drive map
    QString folders;                 // in file order, joined with ";"
};

struct LibraryEntry {
    quint64 passwordHash = 0;  // Hash64 of the plain password (0: none)
    // A stored password that does not decrypt: the library opens to nobody.
    bool passwordUnreadable = false;
    QString address;  // "ip:port" for a remote library, else empty
    LibraryInfo info;
    QList<LibraryDrive> drives;  // empty for a remote library
};
