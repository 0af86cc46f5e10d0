// The search manager's least-recently-used caches of per-file answers, keyed by
// file id, every entry costing 1: paths (full paths only, 4000), sizes,
// modification times, archive positions, containers and outermost containers
// (2000 each) and archive membership (100). A hit moves the entry to the front;
// an insert pushes the least recently used out. Clear empties all of them (after
// a flush or an index change, so no stale value is shown).
//
// Threads: any; every access takes the one mutex.
#pragma once

#include <QCache>
#include <QString>
#include <mutex>

class CFileLookupCache {
public:
    CFileLookupCache();

    template <class T>
    bool Find(QCache<qint64, T>& cache, qint64 fileId, T& value) {
        std::lock_guard<std::mutex> lock(m_mutexCache);
        const T* cached = cache.object(fileId);
        if (cached == nullptr) {
            return false;
        }
        value = *cached;
        return true;
    }

    template <class T>
    void Insert(QCache<qint64, T>& cache, qint64 fileId, const T& value) {
        std::lock_guard<std::mutex> lock(m_mutexCache);
        cache.insert(fileId, new T(value));
    }

    // Whether the cache holds the id, without changing its order.
    template <class T>
    bool Holds(QCache<qint64, T>& cache, qint64 fileId) {
        std::lock_guard<std::mutex> lock(m_mutexCache);
        return cache.contains(fileId);
    }

    void Clear();
    // Entries of all caches together.
    int Count();

    QCache<qint64, qint64> m_cacheModifyTime;
    QCache<qint64, int> m_cacheArchiveIndex;
    QCache<qint64, qint64> m_cacheFileSize;
    QCache<qint64, QString> m_cachePath;
    QCache<qint64, qint64> m_cacheContainer;
    QCache<qint64, qint64> m_cacheRootContainer;
    QCache<qint64, bool> m_cacheInContainer;

private:
    std::mutex m_mutexCache;
};
