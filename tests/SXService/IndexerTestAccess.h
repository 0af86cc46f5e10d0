// Test access to the indexer's private parts (its queues, counters and cache):
// the indexer names this class its friend. Thread of the test.
#pragma once

#include "indexer/AsyncDeque.h"
#include "indexer/AsyncDequeOmp.h"
#include "indexer/AsyncDequeThreadPool.h"
#include "indexer/Indexer.h"

// Lets tests fill queues, raise flags and seed the cache without running the threads that normally
// do so. The queue, busy counter and stop flag accessors return references into the live indexer,
// so changes act on it at once and the object must not outlive it. Indexed, Submitted and
// ParallelThreshold return values read at the moment of the call.
class CIndexerTestAccess {
public:
    using DocQueue = CQueueConsumer<_tag_SX_DOCFILE_DATA>;

    explicit CIndexerTestAccess(CIndexer& indexer) : m_indexer(indexer) {}

    CAsyncDeque<_tag_SX_DOCFILE_DATA>& IndexQueue() { return *m_indexer.m_pIndexQueue; }
    CAsyncDeque<_tag_SX_DOCFILE_DATA>& OcrQueue() { return *m_indexer.m_pOcrQueue; }
    CAsyncDequeOmp<_tag_SX_DOCFILE_DATA>& LargeDocQueue() { return *m_indexer.m_pLargeDocQueue; }
    CAsyncDequeThreadPool<_tag_SX_DOCFILE_DATA>& SmallDocQueue() {
        return *m_indexer.m_pSmallDocQueue;
    }
    CAsyncDequeThreadPool<_tag_SX_PACFILE_DATA>& ArchiveQueue() {
        return *m_indexer.m_pArchiveQueue;
    }
    qint32 Indexed() const { return m_indexer.m_nIndexed; }
    qint32 Submitted() const { return m_indexer.m_nSubmitted; }
    qint64 ParallelThreshold() const { return m_indexer.m_nParallelThreshold; }
    std::atomic<qint32>& IndexBusy() { return m_indexer.m_nIndexBusy; }
    std::atomic<qint32>& DocBusy() { return m_indexer.m_nDocBusy; }
    std::atomic<qint32>& ArchiveBusy() { return m_indexer.m_nArchiveBusy; }
    std::atomic<qint32>& OcrBusy() { return m_indexer.m_nOcrBusy; }
    std::atomic<bool>& StopFlag() { return m_indexer.m_bStop; }
    // Returned unlocked. Hold it around CompareFileStat, but not around FileStats or SetFileStat,
    // which lock it themselves.
    QMutex* Mutex() { return m_indexer.m_pMutex; }
    // The file-stat cache, with forgotten entries applied; the mutex is taken.
    QHash<qint64, FileStat> FileStats() {
        QMutexLocker lock(m_indexer.m_pMutex);
        // Forgetting an entry does not take it out of the map right away, so without this step the
        // result could still show files already forgotten.
        m_indexer.ApplyForgottenFileStats();
        // The caller gets its own copy, which stays usable after the lock is released.
        return m_indexer.m_fileStats;
    }
    void SetFileStat(qint64 id, const FileStat& stat) {
        QMutexLocker lock(m_indexer.m_pMutex);
        m_indexer.m_fileStats.insert(id, stat);
    }
    void SetIndexDir(const QString& dir) { m_indexer.m_qstrIndexDir = dir; }
    QString IndexDir() const { return m_indexer.m_qstrIndexDir; }

private:
    CIndexer& m_indexer;
};
