// The search program's loaded drive indexes: one CSearch per indexed volume, keyed
// by the device name of the volume (QStorageInfo::device() as UTF-8 text). The
// loading thread and on-demand loads write it while the main thread, the
// programming interface and remote-search threads read it, so every access takes
// the lock and readers work on copies: a loop over a copy is never disturbed by an
// index added or dropped meanwhile. A CSearch is shared with the library entries
// and dies with its last reference.
//
// Threads: any.
#pragma once

#include <QList>
#include <QMap>
#include <QReadWriteLock>
#include <QSharedPointer>
#include <QString>

class CSearch;

class CDriveIndexMap {
public:
    using Map = QMap<QString, QSharedPointer<CSearch>>;

    // A copy of the whole map.
    Map Snapshot() const;
    // The indexes in key order.
    QList<QSharedPointer<CSearch>> Indexes() const;
    // The index of a device; null when none is loaded.
    QSharedPointer<CSearch> Find(const QString& device) const;
    bool Contains(const QString& device) const;
    int Size() const;
    bool IsEmpty() const;

    // Stores an index, replacing one of the same device.
    void Insert(const QString& device, const QSharedPointer<CSearch>& search);
    // Removes and returns the index of a device (null when none).
    QSharedPointer<CSearch> Take(const QString& device);
    // Removes and returns every index.
    Map TakeAll();

private:
    mutable QReadWriteLock m_lock;
    Map m_map;
};
