// Change decisions of the indexer: whether a reported file is new, changed,
// removed or returned, decided from the file-stat cache alone under the indexer's
// recursive mutex, and the work posted for it: a document for a parsing queue, an
// archive for the archive queue, or an index work item for the index queue.
//
// A cache entry is written only once its work has really been queued (or, for
// UpdateNow, written); work dropped later forgets its entry (ForgetFileStat), so
// the file is posted again at its next report.
//
// Threads: producers (walkers, watcher handlers, JSON-RPC, archive workers, the
// file-stat sync). The mutex is never held while waiting for room in the archive
// queue, whose workers take it themselves.
#include <QDateTime>

#include "DocFile.h"
#include "core/AppPath.h"
#include "indexer/AsyncDeque.h"
#include "indexer/AsyncDequeOmp.h"
#include "indexer/AsyncDequeThreadPool.h"
#include "indexer/Indexer.h"
#include "log/Logger.h"

namespace {

// Files dated more than five years ahead carry a broken clock; they are ignored.
// The limit is fixed at the first decision of the process.
bool IsBeyondFutureLimit(qint64 modifyTime) {
    static const qint64 limit = QDateTime::currentDateTime().addYears(5).toSecsSinceEpoch();
    return modifyTime > limit;
}

QString IsoTime(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

_tag_SX_DOCFILE_DATA MakeFileIdItem(IndexWorkItemType type, const QString& drive, qint64 id) {
    _tag_SX_DOCFILE_DATA item;
    item.indexKey = drive;
    item.type = static_cast<qint32>(type);
    item.fileId = id;
    return item;
}

}  // namespace

bool CIndexer::Update(const boost::shared_ptr<CDocFile>& doc, bool front) {
    PostChange(doc, front, nullptr);
    return true;
}

// Update's work; an archive member carries its archive's completion token.
void CIndexer::PostChange(const boost::shared_ptr<CDocFile>& doc, bool front,
                          const CompletionTokenPtr& archive) {
    if (m_bStop || !doc || IsBeyondFutureLimit(doc->GetModifyTime())) {
        return;
    }
    QMutexLocker lock(m_pMutex);
    const int state = DecideDocument(doc);
    if (state == 0) {
        return;
    }
    if (!PostDocumentItem(doc, state == 1, front, archive)) {
        return;  // stopping: nothing queued, nothing recorded
    }
    RecordDocument(doc, state);
    if (state == 1) {
        ++m_nSubmitted;
    }
}

// An archive's final entry (its listing, real size), decided and recorded as
// Update does but not queued: the archive's token hands it straight to the index
// queue once every member is written, and forgets the entry if one is dropped.
// An item of type NoWork when there is nothing to write.
_tag_SX_DOCFILE_DATA CIndexer::RecordArchiveEntry(const boost::shared_ptr<CDocFile>& doc) {
    _tag_SX_DOCFILE_DATA item;
    if (m_bStop || !doc || IsBeyondFutureLimit(doc->GetModifyTime())) {
        return item;
    }
    QMutexLocker lock(m_pMutex);
    const int state = DecideDocument(doc);
    if (state == 0) {
        return item;
    }
    RecordDocument(doc, state);
    if (state == 1) {
        ++m_nSubmitted;
    }
    item.indexKey = doc->GetVolumeRoot();
    item.type = static_cast<qint32>(state == 1 ? IndexWorkItemType::AddFile
                                               : IndexWorkItemType::UpdateFile);
    item.document = doc;
    item.weight = doc->GetTextSizeEstimate();  // its text, the listing, is known already
    return item;
}

bool CIndexer::UpdateNow(const boost::shared_ptr<CDocFile>& doc) {
    if (m_bStop || !doc || IsBeyondFutureLimit(doc->GetModifyTime())) {
        return true;
    }
    QMutexLocker lock(m_pMutex);
    const int state = DecideDocument(doc);
    if (state == 0) {
        return true;
    }
    const int type =
        static_cast<int>(state == 1 ? IndexWorkItemType::AddFile : IndexWorkItemType::UpdateFile);
    if (!ParseAndIndex(type, doc)) {
        return false;  // not written: not recorded, so the next report tries again
    }
    RecordDocument(doc, state);
    return true;
}

// 0: nothing to post (a removed entry is returned); 1: new; 2: changed, logged.
// Caller holds the mutex.
int CIndexer::DecideDocument(const boost::shared_ptr<CDocFile>& doc) {
    ApplyForgottenFileStats();
    const auto it = m_fileStats.constFind(doc->GetFileId());
    if (it == m_fileStats.constEnd()) {
        return 1;
    }
    const FileStat cached = *it;
    if (!cached.present) {
        ReturnFile(doc->GetFilePath(), false);
    }
    const QString id = QString::number(doc->GetFileId());
    if (cached.modifyTime != doc->GetModifyTime()) {
        SX_LOG(QStringLiteral("Update file %1[%2], old time (%3) --> new time (%4).")
                   .arg(id, doc->GetFilePath(), IsoTime(cached.modifyTime),
                        IsoTime(doc->GetModifyTime())));
        return 2;
    }
    if (cached.size != doc->GetSize()) {
        SX_LOG(QStringLiteral("Update file %1[%2], old size (%3) --> new size (%4).")
                   .arg(id, doc->GetFilePath(), QString::number(cached.size),
                        QString::number(doc->GetSize())));
        return 2;
    }
    return 0;
}

// Records what was posted: a new entry, or the changed time (the size stays when
// the time changed) or the changed size. Caller holds the mutex.
void CIndexer::RecordDocument(const boost::shared_ptr<CDocFile>& doc, int state) {
    FileStat& stat = m_fileStats[doc->GetFileId()];
    if (state == 1) {
        stat.modifyTime = doc->GetModifyTime();
        stat.size = doc->GetSize();
        stat.present = true;
    } else if (stat.modifyTime != doc->GetModifyTime()) {
        stat.modifyTime = doc->GetModifyTime();
    } else {
        stat.size = doc->GetSize();
    }
}

void CIndexer::PostDocument(const boost::shared_ptr<CDocFile>& doc, bool add, bool front) {
    PostDocumentItem(doc, add, front, nullptr);
}

// Routes a document to a parsing queue; false when nothing was queued (stopping).
bool CIndexer::PostDocumentItem(const boost::shared_ptr<CDocFile>& doc, bool add, bool front,
                                const CompletionTokenPtr& archive) {
    if (m_bStop || !doc) {
        return false;
    }
    _tag_SX_DOCFILE_DATA item;
    item.indexKey = doc->GetVolumeRoot();
    item.type =
        static_cast<qint32>(add ? IndexWorkItemType::AddFile : IndexWorkItemType::UpdateFile);
    item.document = doc;
    item.archive = archive;
    if (doc->IsImage(true)) {
        // Recognition is slow: images wait in the OCR queue without holding up the producer.
        front ? m_pOcrQueue->PushFront(item, false) : m_pOcrQueue->PushBack(item, false);
        return true;
    }
    if (doc->NeedsExtractor() && doc->GetSize() > m_nParallelThreshold) {
        front ? m_pLargeDocQueue->PushFront(item, true) : m_pLargeDocQueue->PushBack(item, true);
        return true;
    }
    front ? m_pSmallDocQueue->PushFront(item, true) : m_pSmallDocQueue->PushBack(item, true);
    return true;
}

bool CIndexer::RemoveFile(const QString& path, bool lock) {
    return RemoveFile(GetPathDevice(path), path, lock);
}

bool CIndexer::RemoveFile(const QString& drive, const QString& path, bool lock) {
    QMutexLocker locker(lock ? m_pMutex : nullptr);
    ApplyForgottenFileStats();
    const qint64 id = GetPathFileId(path);
    const auto it = m_fileStats.find(id);
    if (it == m_fileStats.end()) {
        return true;
    }
    const QStringList drives = drive.isEmpty() ? GetDrives() : QStringList{drive};
    for (const QString& key : drives) {
        m_pIndexQueue->PushFront(MakeFileIdItem(IndexWorkItemType::RemoveFile, key, id), false);
    }
    it->present = false;
    SX_LOG(QStringLiteral("Remove file %1[%2].").arg(QString::number(id), path));
    return true;
}

bool CIndexer::ReturnFile(const QString& path, bool lock) {
    QMutexLocker locker(lock ? m_pMutex : nullptr);
    ApplyForgottenFileStats();
    const qint64 id = GetPathFileId(path);
    const auto it = m_fileStats.find(id);
    if (it == m_fileStats.end()) {
        return true;
    }
    m_pIndexQueue->PushBack(MakeFileIdItem(IndexWorkItemType::ReturnFile, GetPathDevice(path), id),
                            false);
    it->present = true;
    SX_LOG(QStringLiteral("Return file %1[%2].").arg(QString::number(id), path));
    return true;
}

bool CIndexer::RemoveFileType(const QString& ext, bool lock) {
    QMutexLocker locker(lock ? m_pMutex : nullptr);
    for (const QString& drive : GetDrives()) {
        _tag_SX_DOCFILE_DATA item;
        item.indexKey = drive;
        item.type = static_cast<qint32>(IndexWorkItemType::RemoveFileType);
        item.oldPath = ext;
        m_pIndexQueue->PushBack(item, false);
    }
    return true;
}

bool CIndexer::AddArchive(const _tag_SX_PACFILE_DATA& item, bool front) {
    if (m_bStop) {
        return true;
    }
    if (!item.force) {
        QMutexLocker lock(m_pMutex);
        if (CompareFileStat(GetPathFileId(item.path), item.modifyTime, item.size) == 0) {
            return true;
        }
    }
    // Waits for room without the mutex: the archive workers take it to post members.
    front ? m_pArchiveQueue->PushFront(item, true) : m_pArchiveQueue->PushBack(item, true);
    return true;
}
