// The indexer's core: construction and sizing of its queues, starting, stopping
// and joining its threads, idleness, flushing, the file-stat cache's comparisons
// and forgotten entries, the drive map, and the index queue's consumer that
// applies index work items to a drive's CIndex.
//
// Threads: see Indexer.h. IndexWorkItem runs on the index queue's thread (or the
// caller's, through ParseAndIndex) and never takes the indexer's mutex.
#include "indexer/Indexer.h"

#include <QDir>
#include <QReadLocker>
#include <QWriteLocker>

#include "DocFile.h"
#include "ExtractorProcesses.h"
#include "core/AppPath.h"
#include "indexer/AsyncDeque.h"
#include "indexer/AsyncDequeOmp.h"
#include "indexer/AsyncDequeThreadPool.h"
#include "indexer/AutoProgressGuards.h"
#include "indexer/IndexProgress.h"
#include "indexer/IndexerSizing.h"
#include "log/Logger.h"
#include "store/Index.h"
#include "system/SystemUtil.h"

namespace {

// The service's own subfolder of the data root's "temp" folder: only it is
// emptied at start and on destruction, so other programs' temporary files stay.
constexpr char kIndexerTempFolder[] = "sxservice";

template <class T>
void Install(CQueueConsumer<T>& queue, typename CQueueConsumer<T>::Callback callback,
             typename CQueueConsumer<T>::DropCallback drop, CIndexer* indexer,
             CSyncDequeCallBack<T>* observer, qint64 capacity) {
    queue.SetCallback(callback, indexer);
    queue.SetDropCallback(drop);
    queue.SetObserver(observer);
    queue.SetCapacity(capacity);
}

}  // namespace

qint64 GetPathFileId(const QString& path) {
    return CDocFile::MakeFileId(path);
}

QString GetIndexerTempDir() {
    return JoinPath(GetTempPath(), QString::fromLatin1(kIndexerTempFolder), true);
}

CIndexer::CIndexer(QObject* parent)
    : QObject(parent),
      m_pMutex(new QMutex(QMutex::Recursive)),
      m_pIndexQueue(new CAsyncDeque<_tag_SX_DOCFILE_DATA>()),
      m_pOcrQueue(new CAsyncDeque<_tag_SX_DOCFILE_DATA>()),
      m_pLargeDocQueue(new CAsyncDequeOmp<_tag_SX_DOCFILE_DATA>()),
      m_pSmallDocQueue(new CAsyncDequeThreadPool<_tag_SX_DOCFILE_DATA>()),
      m_pArchiveQueue(new CAsyncDequeThreadPool<_tag_SX_PACFILE_DATA>()) {
    InitPools();
    WireQueues();
}

CIndexer::~CIndexer() {
    Stop();
    {
        QMutexLocker lock(m_pMutex);
        m_fileStats.clear();
    }
    {
        QWriteLocker lock(&m_drivesLock);
        m_drives.clear();
    }
    ClearTempFolder();
    // Queues go in reverse order of construction; each joins its consumer first.
    // Archive tokens in their items only forget now (stopped): no queue is used.
    m_pArchiveQueue.reset();
    m_pSmallDocQueue.reset();
    m_pLargeDocQueue.reset();
    m_pOcrQueue.reset();
    m_pIndexQueue.reset();
    delete m_pMutex;
}

void CIndexer::SetPeers(const IndexerPeers& peers) {
    m_peers = peers;
}

void CIndexer::InitPools() {
    const IndexerSizing sizing = ComputeIndexerSizing(GetCoreCount());
    m_nParallelThreshold = sizing.parallelThreshold;
    m_pArchiveQueue->SetMaxThreads(sizing.archivePool);
    m_pLargeDocQueue->SetTeamSize(sizing.ompTeam);
    m_pSmallDocQueue->SetMaxThreads(sizing.smallPool);
    SX_LOG(QStringLiteral("Worker %1:%2.")
               .arg(m_pLargeDocQueue->GetTeamSize())
               .arg(m_pSmallDocQueue->GetMaxThreads()));
    SX_LOG(QStringLiteral("Parallel threshold: %1.").arg(m_nParallelThreshold / 1024));
}

void CIndexer::WireQueues() {
    using DocItem = _tag_SX_DOCFILE_DATA;
    Install(*m_pIndexQueue, &CIndexer::IndexWorkItem, &CIndexer::DropDocItem, this,
            new CAutoProgressIndex<DocItem>(TextIndex), kIndexQueueCapacity);
    Install(*m_pOcrQueue, &CIndexer::OcrDocItem, &CIndexer::DropDocItem, this,
            new CAutoProgressParseDoc<DocItem>(Image), kOcrQueueCapacity);
    Install(*m_pLargeDocQueue, &CIndexer::ParseDocItem, &CIndexer::DropDocItem, this,
            new CAutoProgressParseDoc<DocItem>(Doc), kDocQueueCapacity);
    Install(*m_pSmallDocQueue, &CIndexer::ParseDocItem, &CIndexer::DropDocItem, this,
            new CAutoProgressParseDoc<DocItem>(Doc), kDocQueueCapacity);
    Install(*m_pArchiveQueue, &CIndexer::ParseArchiveItem, &CIndexer::DropArchiveItem, this,
            new CAutoProgressParseArc<_tag_SX_PACFILE_DATA>(Archive), kArchiveQueueCapacity);
}

void CIndexer::Start() {
    ClearTempFolder();
    m_bStop = false;
    if (!m_statusThread.joinable()) {
        m_statusThread = boost::thread([this] { StatusLoop(); });
    }
    StartConsumers();
    SyncFileStat(true, QString());
}

void CIndexer::StartConsumers() {
    m_pIndexQueue->Start(QThread::LowPriority);
    m_pOcrQueue->Start(QThread::LowPriority);
    m_pLargeDocQueue->Start();
    m_pSmallDocQueue->Start();
    m_pArchiveQueue->Start();
}

void CIndexer::Stop() {
    m_bStop = true;
    m_bCancelSync = true;
    SignalConsumersToStop();
    // A running extraction would hold its worker up to its finish deadline; what
    // it would have delivered is dropped while stopping anyway.
    EndRunningExtractors();
    for (const QSharedPointer<CIndex>& index : GetIndexes()) {
        index->FlushAndSync();
    }
    m_statusThread.interrupt();
    JoinThreads();
}

void CIndexer::SignalConsumersToStop() {
    m_pArchiveQueue->Stop();
    m_pLargeDocQueue->Stop();
    m_pSmallDocQueue->Stop();
    m_pOcrQueue->Stop();
    m_pIndexQueue->Stop();
}

// A consumer inside a callback finishes it (callbacks return at once while the
// stop flag is set), so these joins are short.
void CIndexer::JoinThreads() {
    m_pArchiveQueue->Join();
    m_pArchiveQueue->WaitForWorkers(-1);
    m_pLargeDocQueue->Join();
    m_pSmallDocQueue->Join();
    m_pSmallDocQueue->WaitForWorkers(-1);
    m_pOcrQueue->Join();
    m_pIndexQueue->Join();
    if (m_statusThread.joinable()) {
        m_statusThread.join();
    }
}

bool CIndexer::IsIdle() {
    return m_pIndexQueue->IsDrained() && m_pOcrQueue->IsDrained() &&
           m_pLargeDocQueue->IsDrained() && m_pSmallDocQueue->IsDrained() &&
           m_pArchiveQueue->IsDrained() && m_nIndexBusy < 1 && m_nOcrBusy < 1 && m_nDocBusy < 1 &&
           m_nArchiveBusy < 1;
}

void CIndexer::FlushIndexes() {
    for (const QSharedPointer<CIndex>& index : GetIndexes()) {
        index->Flush();
    }
}

void CIndexer::FlushAndSyncIndexes() {
    for (const QSharedPointer<CIndex>& index : GetIndexes()) {
        index->FlushAndSync();
    }
}

QStringList CIndexer::GetDrives() {
    QReadLocker lock(&m_drivesLock);
    return m_drives.keys();
}

void CIndexer::CancelSync() {
    m_bCancelSync = true;
}

int CIndexer::CompareFileStat(const qint64& id, qint64 modifyTime, qint64 size) {
    ApplyForgottenFileStats();
    const auto it = m_fileStats.constFind(id);
    if (it == m_fileStats.constEnd()) {
        return 1;
    }
    return (it->modifyTime != modifyTime || it->size != size) ? 2 : 0;
}

bool CIndexer::HasPopulatedIndex() {
    for (const QSharedPointer<CIndex>& index : GetIndexes()) {
        if (index->IsPopulated()) {
            return true;
        }
    }
    return false;
}

void CIndexer::ClearTempFolder() {
    const QString folder = GetIndexerTempDir();
    if (!QDir(folder).removeRecursively()) {
        SX_LOG(QStringLiteral("Could not empty the temporary folder %1.").arg(folder));
    }
    GetIndexerTempDir();
}

void CIndexer::ForgetFileStat(qint64 id) {
    std::lock_guard<std::mutex> lock(m_forgetLock);
    m_forgotten.insert(id);
}

void CIndexer::ApplyForgottenFileStats() {
    QSet<qint64> forgotten;
    {
        std::lock_guard<std::mutex> lock(m_forgetLock);
        forgotten.swap(m_forgotten);
    }
    for (const qint64 id : forgotten) {
        m_fileStats.remove(id);
    }
}

QSharedPointer<CIndex> CIndexer::GetIndex(const QString& drive) {
    QReadLocker lock(&m_drivesLock);
    return m_drives.value(drive);
}

QMap<QString, QSharedPointer<CIndex>> CIndexer::GetIndexes() {
    QReadLocker lock(&m_drivesLock);
    return m_drives;
}

void CIndexer::PutIndex(const QString& drive, const QSharedPointer<CIndex>& index) {
    QWriteLocker lock(&m_drivesLock);
    m_drives.insert(drive, index);
}

void CIndexer::DropDocItem(const _tag_SX_DOCFILE_DATA& item, void* indexer) {
    auto* self = static_cast<CIndexer*>(indexer);
    MarkFailed(item.archive);  // the archive holding it must not look done
    if (item.document) {
        self->ForgetFileStat(item.document->GetFileId());
    } else if (item.fileId != 0) {
        self->ForgetFileStat(item.fileId);
    }
}

void CIndexer::DropArchiveItem(const _tag_SX_PACFILE_DATA& item, void* indexer) {
    const QString path =
        item.parentPath.isEmpty() ? item.path : item.parentPath + '/' + item.memberPath;
    static_cast<CIndexer*>(indexer)->ForgetFileStat(GetPathFileId(path));
    MarkFailed(item.archive);
}

bool CIndexer::IndexWorkItem(_tag_SX_DOCFILE_DATA& item, void* indexer) {
    auto* self = static_cast<CIndexer*>(indexer);
    const bool addOrUpdate = item.type == static_cast<int>(IndexWorkItemType::AddFile) ||
                             item.type == static_cast<int>(IndexWorkItemType::UpdateFile);
    const QSharedPointer<CIndex> index = self->GetIndex(item.indexKey);
    if (self->m_bStop || index.isNull() || (addOrUpdate && !item.document)) {
        // Not done, so not recorded as done: the file is posted again later.
        DropDocItem(item, self);
        return true;
    }
    ++self->m_nIndexBusy;
    const bool done = self->ApplyIndexWorkItem(*index, item);
    --self->m_nIndexBusy;
    if (!done) {
        // The index may only have been busy: the retries wait for its lock.
        item.wait = true;
        return false;
    }
    if (addOrUpdate) {
        ++self->m_nIndexed;
    }
    return true;
}

bool CIndexer::ApplyIndexWorkItem(CIndex& index, const _tag_SX_DOCFILE_DATA& item) {
    switch (static_cast<IndexWorkItemType>(item.type)) {
        case IndexWorkItemType::AddFile:
            return index.AddFile(item.document, item.wait);
        case IndexWorkItemType::UpdateFile:
            return index.UpdateFile(item.document, item.wait);
        case IndexWorkItemType::DeleteFile:
            return index.DeleteFile(item.fileId, item.wait);
        case IndexWorkItemType::RenameFile:
            return index.RenameFile(item.oldPath, item.newPath, item.wait);
        case IndexWorkItemType::RemoveFile:
            return index.RemoveFile(item.fileId, item.wait);
        case IndexWorkItemType::RemoveFileType:
            return index.RemoveFileType(item.oldPath);
        case IndexWorkItemType::ReturnFile:
            return index.ReturnFile(item.fileId, item.wait);
        default:
            return true;  // nothing to do counts as done
    }
}
