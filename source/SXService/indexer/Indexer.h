// The indexing engine of the index service: everything between a file changing on
// disk and the change reaching the index database of its drive. It owns the open
// index of every indexed drive (the drive map, keyed by device text), the
// file-stat cache, five work queues with their consumers (index, OCR, large and
// small documents, archives) and the status thread.
//
// Flow: the change decisions (Update, AddArchive, RemoveFile...) turn reports into
// documents for the parsing queues, archives for the archive queue or index work
// items for the index queue; parsing and archive processing turn documents into
// index work items; IndexWorkItem applies each to the drive's CIndex.
//
// Threads: made, loaded (LoadIndexes) and started (Start) on the index manager's
// thread, stopped (Stop) from the main thread; the queues' consumers, pools and the
// status thread run their callbacks; producers call the decisions from any thread.
// The recursive mutex guards the decisions and the file-stat cache (the index, OCR
// and document consumers never take it, so a producer that holds it while it
// waits for room cannot block them); the drive map has a lock of its own. Every
// thread is joined before the members it uses are destroyed.
#pragma once

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <boost/shared_ptr.hpp>
#include <boost/thread/thread.hpp>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

#include "indexer/IndexerPeers.h"
#include "indexer/IndexerWorkItems.h"
#include "store/IndexCallBack.h"

class CArchiveReader;
class CDocFile;
class CIndex;
struct IndexerArchiveFinal;
struct IndexerArchiveMember;
struct IndexerArchiveWalk;
struct IndexerSyncLists;
struct IndexerSyncRules;
struct IndexStatBlock;
template <class T>
class CAsyncDeque;
template <class T>
class CAsyncDequeOmp;
template <class T>
class CAsyncDequeThreadPool;

// Capacities, in queue weight units (384 per file, the text estimate once parsed).
constexpr qint64 kIndexQueueCapacity = 20971520;     // about 20 MiB of parsed text
constexpr qint64 kDocQueueCapacity = 20971520;       // each document queue
constexpr qint64 kOcrQueueCapacity = 268435456;      // images wait long for OCR
constexpr qint64 kArchiveQueueCapacity = 134217728;  // nested archives held in memory

// The file id of a path on disk: XXH3 64-bit (seed 0) of its UTF-8 bytes; 0 for an
// empty path. Equals CDocFile::GetFileId for the same path.
qint64 GetPathFileId(const QString& path);

// The index service's own temporary folder below the data root's "temp" folder
// (archive members are extracted below it); created when missing.
QString GetIndexerTempDir();

class CIndexer : public QObject, public IIndexCallBack {
    Q_OBJECT
    friend class CIndexerTestAccess;

public:
    explicit CIndexer(QObject* parent = nullptr);
    ~CIndexer() override;

    // Searching program and service controller; set before Start.
    void SetPeers(const IndexerPeers& peers);

    // --- core ---
    // Empties the temp folder, starts the status thread and the queue consumers,
    // then runs the file-stat sync over every index on the calling thread.
    void Start();
    // Signals every consumer and the status thread to end and flushes the indexes;
    // the threads are joined here too, so Stop returns when nothing runs.
    void Stop();
    bool IsIdle();
    void FlushIndexes();
    void FlushAndSyncIndexes();
    QStringList GetDrives();
    void CancelSync();
    // 1: id unknown; 2: time or size differ; 0: same. Caller holds the mutex.
    int CompareFileStat(const qint64& id, qint64 modifyTime, qint64 size);
    bool HasPopulatedIndex();
    void ClearTempFolder();
    // Index queue callback (user: the indexer); true when the item is done.
    static bool IndexWorkItem(_tag_SX_DOCFILE_DATA& item, void* indexer);

    // --- loading, file-stat sync, reload ---
    bool LoadIndexes();
    void SyncFileStat(bool lock, const QString& path);
    void ReloadCfg();

    // --- change decisions ---
    bool Update(const boost::shared_ptr<CDocFile>& doc, bool front);
    bool UpdateNow(const boost::shared_ptr<CDocFile>& doc);
    void PostDocument(const boost::shared_ptr<CDocFile>& doc, bool add, bool front);
    bool AddArchive(const _tag_SX_PACFILE_DATA& item, bool front);
    bool RemoveFile(const QString& path, bool lock);
    bool RemoveFile(const QString& drive, const QString& path, bool lock);
    bool ReturnFile(const QString& path, bool lock);
    bool RemoveFileType(const QString& ext, bool lock);

    // --- parsing ---
    bool ParseAndIndex(int type, const boost::shared_ptr<CDocFile>& doc);
    static bool ParseDocItem(_tag_SX_DOCFILE_DATA& item, void* indexer);
    static bool OcrDocItem(_tag_SX_DOCFILE_DATA& item, void* indexer);

    // --- archives ---
    static bool ParseArchiveItem(_tag_SX_PACFILE_DATA& item, void* indexer);
    bool ParseArchive(const _tag_SX_PACFILE_DATA& item, bool force);

    // --- search program callbacks ---
    bool IsGuiReady() override;
    bool TryMergeIdx(const QString& index) override;
    bool FinishMergeIdx(const QString& index) override;

    // Dropped work (stop, reload, exhausted retries) must not stay recorded as done:
    // the id's file-stat cache entry is forgotten, so the next report posts it again.
    // Safe from any thread without the mutex; applied before the next decision.
    void ForgetFileStat(qint64 id);
    // Applies forgotten ids to the file-stat cache. Caller holds the mutex; every
    // reader of the cache calls it first (CompareFileStat does).
    void ApplyForgottenFileStats();

    // The index of a drive key, or null. Drive-map lock only.
    QSharedPointer<CIndex> GetIndex(const QString& drive);
    // A copy of the drive map, safe to iterate while a reload changes it.
    QMap<QString, QSharedPointer<CIndex>> GetIndexes();
    // Adds or replaces the index of a drive (loading and reloading).
    void PutIndex(const QString& drive, const QSharedPointer<CIndex>& index);

private:
    void InitPools();
    void WireQueues();
    void StartConsumers();
    void SignalConsumersToStop();
    void JoinThreads();
    void StatusLoop();
    void StatusPass(int& previousState, time_t& startTime, qint32& renewCountSeen);
    // status loop:
    void WorkingPass(IndexStatBlock& block, int& previousState, time_t& startTime);
    void DonePass(IndexStatBlock& block, int& previousState, time_t& startTime,
                  qint32& renewCountSeen);
    void GuardDisk();
    bool OwnFilesInPlace();
    void AskServiceToStop();
    bool ApplyIndexWorkItem(CIndex& index, const _tag_SX_DOCFILE_DATA& item);
    // Drop callback of every document queue: the dropped document's file-stat
    // cache entry is forgotten.
    static void DropDocItem(const _tag_SX_DOCFILE_DATA& item, void* indexer);
    // Drop callback of the archive queue: the archive's entry is forgotten.
    static void DropArchiveItem(const _tag_SX_PACFILE_DATA& item, void* indexer);

    // Private helpers of the other stages (decisions, parsing, archives, loading,
    // callbacks) are declared below, one group per stage.
    // decisions and parsing:
    int DecideDocument(const boost::shared_ptr<CDocFile>& doc);
    void RecordDocument(const boost::shared_ptr<CDocFile>& doc, int state);
    bool PostDocumentItem(const boost::shared_ptr<CDocFile>& doc, bool add, bool front,
                          const CompletionTokenPtr& archive);
    void PostChange(const boost::shared_ptr<CDocFile>& doc, bool front,
                    const CompletionTokenPtr& archive);
    _tag_SX_DOCFILE_DATA RecordArchiveEntry(const boost::shared_ptr<CDocFile>& doc);

    // archives, loading and callbacks:
    void ReadIndexFolder();
    QVector<QSharedPointer<CIndex>> ChooseSyncIndexes(const QString& path);
    void SyncIndexFileStat(CIndex& index, const IndexerSyncRules& rules, bool lock,
                           const QString& path);
    void CheckSyncFile(const QString& drive, const IndexerSyncLists& lists,
                       const IndexerSyncRules& rules, qint64 id, bool lock, const QString& path);
    void DropPendingWork();
    void ForgetArchiveItem(const _tag_SX_PACFILE_DATA& item);
    CompletionTokenPtr MakeArchiveToken(const _tag_SX_PACFILE_DATA& item, qint64 archiveId,
                                        const std::shared_ptr<IndexerArchiveFinal>& finish);
    void ChainArchiveWalk(qint64 archiveId, const CompletionTokenPtr& token,
                          const std::shared_ptr<IndexerArchiveFinal>& finish);
    void FinishArchive(bool succeeded, qint64 archiveId, const CompletionTokenPtr& outer,
                       IndexerArchiveFinal& finish);
    boost::shared_ptr<CDocFile> MakeArchiveDoc(const IndexerArchiveWalk& walk, qint64 size,
                                               const QString& text);
    void WalkArchive(IndexerArchiveWalk& walk, int state);
    void WalkMembers(const CArchiveReader& reader, IndexerArchiveWalk& walk);
    bool ConsiderMember(const IndexerArchiveWalk& walk, IndexerArchiveMember& member,
                        const QString& memberDoc);
    _tag_SX_PACFILE_DATA MakeNestedItem(const IndexerArchiveWalk& walk,
                                        const IndexerArchiveMember& member);
    void PushNestedFromMemory(const CArchiveReader& reader, const IndexerArchiveWalk& walk,
                              const IndexerArchiveMember& member, const QString& memberDoc);
    bool ExtractMembers(const CArchiveReader& reader, const IndexerArchiveWalk& walk,
                        const std::vector<IndexerArchiveMember>& members);
    void PostMember(const IndexerArchiveWalk& walk, const IndexerArchiveMember& member);
    void DeleteLeftMembers(qint64 archiveId, const IndexerArchiveWalk& walk);

    std::atomic<qint32> m_nSubmitted{0};
    std::atomic<qint32> m_nIndexed{0};
    qint64 m_nParallelThreshold = 65536;
    QString m_qstrIndexDir;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bCancelSync{false};
    // The status loop has asked the service to stop (disk guard, own files gone).
    std::atomic<bool> m_bServiceStopAsked{false};
    QMutex* m_pMutex;  // recursive, owned
    IndexerPeers m_peers;

    QHash<qint64, FileStat> m_fileStats;  // under m_pMutex
    std::atomic<qint32> m_nIndexBusy{0};
    std::unique_ptr<CAsyncDeque<_tag_SX_DOCFILE_DATA>> m_pIndexQueue;
    std::atomic<qint32> m_nOcrBusy{0};
    std::unique_ptr<CAsyncDeque<_tag_SX_DOCFILE_DATA>> m_pOcrQueue;
    std::atomic<qint32> m_nDocBusy{0};
    std::unique_ptr<CAsyncDequeOmp<_tag_SX_DOCFILE_DATA>> m_pLargeDocQueue;
    std::unique_ptr<CAsyncDequeThreadPool<_tag_SX_DOCFILE_DATA>> m_pSmallDocQueue;
    std::atomic<qint32> m_nArchiveBusy{0};
    std::unique_ptr<CAsyncDequeThreadPool<_tag_SX_PACFILE_DATA>> m_pArchiveQueue;
    // The end of the latest walk of each archive, so that a walk of an archive still
    // being written (two reports of it) is chained to the earlier one.
    QHash<qint64, std::weak_ptr<IndexerArchiveFinal>> m_archiveWalks;  // under m_archiveWalksMutex
    QMutex m_archiveWalksMutex;

private:
    QReadWriteLock m_drivesLock;
    QMap<QString, QSharedPointer<CIndex>> m_drives;  // under m_drivesLock
    std::mutex m_forgetLock;
    QSet<qint64> m_forgotten;  // under m_forgetLock
    boost::thread m_statusThread;
};
