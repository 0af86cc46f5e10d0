// Remembers the device of paths, since finding it (GetPathDevice) reads the whole
// mount table on every call and the programming interface asks for it on every
// request. An answer is kept until the mount table changes (the kernel reports
// that through poll on /proc/self/mountinfo, so a volume mounted later is seen on
// the next call) and for a short life at most (what no mount reports: a
// symbolic link pointing elsewhere, a folder created on another volume later).
// Without the mount table the short life alone bounds an answer's age. At most
// capacity paths are kept; a full cache starts again empty.
//
// Threads: any; the state is behind a mutex, the lookup runs outside it.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QString>
#include <functional>

class CPathDeviceCache {
public:
    using Lookup = std::function<QString(const QString& path)>;

    CPathDeviceCache(Lookup lookup, const QString& mountTable, int lifeMs, int capacity);
    ~CPathDeviceCache();
    CPathDeviceCache(const CPathDeviceCache&) = delete;
    CPathDeviceCache& operator=(const CPathDeviceCache&) = delete;

    QString Device(const QString& path);

    // GetPathDevice through the process's cache.
    static QString CachedPathDevice(const QString& path);
    // GetPathDevice of a file, through the cache's answer for its folder where that
    // is the same: for an entry that is no link (the lookup follows one) and lies on
    // its folder's file system (no mount of its own). Anything else is looked up as
    // it stands. A walk so reads the mount table once per folder, not per file.
    static QString CachedFileDevice(const QString& path);

private:
    struct Entry {
        QString device;
        qint64 storedMs = 0;
    };

    // Under mutex: forgets everything when the mount table changed since the last
    // call; true then.
    bool ForgetOnMountChange();

    QMutex mutex;
    Lookup lookup;
    int mountTableFd = -1;
    int lifeMs;
    int capacity;
    QElapsedTimer clock;
    QHash<QString, Entry> entries;
};
