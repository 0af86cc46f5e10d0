// The search program's loaded drive indexes, behind a read-write lock.
#include "front/DriveIndexMap.h"

#include <QReadLocker>
#include <QWriteLocker>

#include "search/Search.h"

// Each method holds the lock just for its own map access and hands out copies or shared pointers,
// so callers use an index with no lock held. Two calls are not one step: a device that Contains
// reports may be gone by the time of Find.
CDriveIndexMap::Map CDriveIndexMap::Snapshot() const {
    QReadLocker lock(&m_lock);
    return m_map;
}

QList<QSharedPointer<CSearch>> CDriveIndexMap::Indexes() const {
    QReadLocker lock(&m_lock);
    return m_map.values();
}

QSharedPointer<CSearch> CDriveIndexMap::Find(const QString& device) const {
    QReadLocker lock(&m_lock);
    return m_map.value(device);
}

bool CDriveIndexMap::Contains(const QString& device) const {
    QReadLocker lock(&m_lock);
    return m_map.contains(device);
}

int CDriveIndexMap::Size() const {
    QReadLocker lock(&m_lock);
    return m_map.size();
}

bool CDriveIndexMap::IsEmpty() const {
    QReadLocker lock(&m_lock);
    return m_map.isEmpty();
}

void CDriveIndexMap::Insert(const QString& device, const QSharedPointer<CSearch>& search) {
    QWriteLocker lock(&m_lock);
    m_map.insert(device, search);
}

QSharedPointer<CSearch> CDriveIndexMap::Take(const QString& device) {
    QWriteLocker lock(&m_lock);
    return m_map.take(device);
}

CDriveIndexMap::Map CDriveIndexMap::TakeAll() {
    QWriteLocker lock(&m_lock);
    Map taken;
    // Empties the map in one step; references are dropped by the caller later, outside the lock.
    taken.swap(m_map);
    return taken;
}
