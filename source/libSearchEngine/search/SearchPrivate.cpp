// One volume's index on the search program's side; see SearchPrivate.h.
#include "search/SearchPrivate.h"

#include <QFile>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QThreadPool>
#include <exception>

#include "log/Logger.h"
#include "search/HitOffsets.h"
#include "search/IndexExceptionText.h"
#include "search/SearchCallBack.h"
#include "search/SearchThread.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IndexFormat.h"
#include "store/IndexSchema.h"

namespace {

// A merge that has not finished after this long is taken to have died with its
// service; the search program then takes the index back.
constexpr int kDefaultMergeLeaseMs = 120000;
// Bound of the wait for stopped threads at destruction; they were interrupted
// and normally end within milliseconds.
constexpr int kTrashWaitMs = 30000;

void LogIndexException(const QString& indexFile, const CIdxSQLite3Exception& error) {
    SX_LOG(IndexExceptionText(indexFile, error));
}

void CloseQuietly(CIdxSQLite3DB& db) {
    try {
        db.Close();
    } catch (const CIdxSQLite3Exception&) {
        // A connection that cannot even close is dropped with its object.
    }
}

}  // namespace

CSearchPrivate::CSearchPrivate(const QString& drive, const QString& indexDir,
                               ISearchCallBack* callback)
    : QObject(nullptr),
      drive(drive),
      indexDir(indexDir),
      indexFile(MakeIndexFilePath(indexDir, MakeIndexName(drive))),
      indexName(MakeIndexName(drive)),
      fileRecords(dbMutex, db, indexFile),
      // One idle connection for each thread that can run a task at once.
      taskConnections(std::make_shared<CIndexConnectionPool>(
          indexFile, QThreadPool::globalInstance()->maxThreadCount())),
      hitLists(std::make_shared<CSearchV3HitCache>(taskConnections)),
      mergeLeaseMs(kDefaultMergeLeaseMs),
      trashTimer(new QTimer(this)),
      callback(callback) {
    connect(trashTimer, &QTimer::timeout, this, &CSearchPrivate::onEmptySearchTrash);
    // Drawn once per volume, so the volumes' clean-ups spread out: 2 to 5 s.
    const quint32 draw = QRandomGenerator::global()->generate();
    trashTimer->start(static_cast<int>(((draw >> 30) + 2) * 1000));
}

CSearchPrivate::~CSearchPrivate() {
    trashTimer->stop();
    StopAll();
    onEmptySearchTrash();
    WaitForTrash();
}

void CSearchPrivate::WaitForTrash() {
    QMutexLocker locker(&trashMutex);
    for (QSharedPointer<CSearchThread>& thread : trash) {
        if (!thread->wait(kTrashWaitMs)) {
            // Destroying a running QThread aborts the process, so this one is
            // deliberately leaked (one extra reference that is never dropped).
            SX_LOG(QStringLiteral("A stopped search of %1 did not end.").arg(indexFile));
            new QSharedPointer<CSearchThread>(thread);
        }
    }
    trash.clear();
}

void CSearchPrivate::OpenMainConnection() {
    OpenIndexDatabase(db, indexFile, true, true);
    db.ExecSql(kSqlReaderSetUp);
}

bool CSearchPrivate::Load() {
    QMutexLocker locker(&dbMutex);
    if (MergeLeaseHolds() || !QFile::exists(indexFile)) {
        return false;
    }
    callback->OnIndexStatus(drive, 0);
    try {
        OpenMainConnection();
        searchable = true;  // a search's own connection waits for the rest of the load
        fileRecords.Load();
        fileCount = fileRecords.FileCount();
    } catch (const CIdxSQLite3Exception& error) {
        callback->OnIndexStatus(drive, 2);
        fileRecords.Clear();
        LogIndexException(indexFile, error);
        CloseQuietly(db);
        searchable = false;
        return false;
    } catch (const std::exception&) {
        searchable = db.IsOpen();
        return false;
    }
    taskConnections->Drop();
    taskConnections->Resume();
    callback->OnIndexStatus(drive, 1);
    return true;
}

bool CSearchPrivate::Flush() {
    QMutexLocker locker(&dbMutex);
    if (MergeLeaseHolds()) {
        return false;
    }
    return ReopenMainConnection();
}

bool CSearchPrivate::ReopenMainConnection() {
    taskConnections->Drop();
    try {
        if (!db.Reopen()) {
            return false;
        }
        db.ExecSql(kSqlReaderSetUp);
        searchable = true;
        taskConnections->Resume();
        return true;
    } catch (const CIdxSQLite3Exception& error) {
        LogIndexException(indexFile, error);
    }
    CloseQuietly(db);
    searchable = false;
    taskConnections->Suspend();
    return false;
}

void CSearchPrivate::Close() {
    StopAll();
    onEmptySearchTrash();
    onEmptySearchTrash();
    QMutexLocker locker(&dbMutex);
    searchable = false;
    taskConnections->Suspend();
    CloseQuietly(db);
}

void CSearchPrivate::Search(const QString& pattern, const QString& folders, const QString& names,
                            const QString& exts, int searchType, bool invert,
                            ISearchCallBack* searchCallback) {
    // Never waits for the database: a lease that ran out is ended only when the
    // mutex is free now; otherwise the last known state answers.
    if (dbMutex.tryLock()) {
        MergeLeaseHolds();
        dbMutex.unlock();
    }
    if (!searchable) {
        searchCallback->OnRowCount(0);
        searchCallback->OnIndexSearchFinished();
        return;
    }
    // The shared cache (warm with the volume's pages) only for a search that runs
    // alone on the volume; one that has reported its end and is only closing its
    // connection does not count.
    onEmptySearchTrash();
    const bool sole = !AnySearchRunning();
    auto* thread = new CSearchThread(searchCallback, this, sole);
    Register(searchCallback->GetSearchId(), thread);
    thread->Start(pattern, folders, names, exts, searchType, invert);
}

void CSearchPrivate::TrashThread(CSearchThread* thread) {
    thread->Stop();
    QMutexLocker locker(&trashMutex);
    trash.append(QSharedPointer<CSearchThread>(thread));
}

void CSearchPrivate::Register(qint64 searchId, CSearchThread* thread) {
    QMutexLocker locker(&runningMutex);
    CSearchThread* previous = running.value(searchId, nullptr);
    if (previous != nullptr) {
        TrashThread(previous);
    }
    running.insert(searchId, thread);
}

void CSearchPrivate::Cancel(qint64 searchId) {
    QMutexLocker locker(&runningMutex);
    CSearchThread* thread = running.take(searchId);
    if (thread != nullptr) {
        TrashThread(thread);
    }
}

void CSearchPrivate::StopAll() {
    QMutexLocker locker(&runningMutex);
    for (CSearchThread* thread : qAsConst(running)) {
        TrashThread(thread);
    }
    running.clear();
}

void CSearchPrivate::CancelAll() {
    StopAll();
    onEmptySearchTrash();
}

void CSearchPrivate::onEmptySearchTrash() {
    QMutexLocker locker(&trashMutex);
    for (auto it = trash.begin(); it != trash.end();) {
        it = (*it)->isFinished() ? trash.erase(it) : it + 1;
    }
}

int CSearchPrivate::TrashSize() {
    QMutexLocker locker(&trashMutex);
    return trash.size();
}

bool CSearchPrivate::AllSearchesFinished() {
    {
        QMutexLocker locker(&runningMutex);
        for (CSearchThread* thread : qAsConst(running)) {
            if (!thread->isFinished()) {
                return false;
            }
        }
    }
    onEmptySearchTrash();
    return TrashSize() == 0;
}

bool CSearchPrivate::AnySearchRunning() {
    QMutexLocker locker(&runningMutex);
    for (CSearchThread* thread : qAsConst(running)) {
        if (thread->IsSearching()) {
            return true;
        }
    }
    return false;
}

CIdxSQLite3DB* CSearchPrivate::OpenConnection(bool sharedCache) {
    QMutexLocker locker(&dbMutex);
    if (MergeLeaseHolds()) {
        return nullptr;
    }
    try {
        return db.Clone(sharedCache);
    } catch (...) {
        return nullptr;
    }
}

void CSearchPrivate::SetMergeLease(int milliseconds) {
    QMutexLocker locker(&dbMutex);
    mergeLeaseMs = milliseconds;
}

bool CSearchPrivate::TryMergeIdx() {
    onEmptySearchTrash();
    // Only try the database mutex: whoever holds it is using the index now.
    if (!AllSearchesFinished() || !dbMutex.tryLock()) {
        return false;
    }
    const bool granted = GrantMergeLease();
    dbMutex.unlock();
    return granted;
}

bool CSearchPrivate::GrantMergeLease() {
    if (MergeLeaseHolds()) {
        return false;
    }
    searchable = false;
    taskConnections->Suspend();
    CloseQuietly(db);
    merging = true;
    mergeDeadline.setRemainingTime(mergeLeaseMs);
    return true;
}

bool CSearchPrivate::FinishMergeIdx() {
    QMutexLocker locker(&dbMutex);
    if (merging) {
        EndMerge();
    } else if (db.IsOpen()) {
        // The file may have been replaced while the volume held it.
        ReopenMainConnection();
    }
    return true;
}

bool CSearchPrivate::MergeLeaseHolds() {
    if (!merging) {
        return false;
    }
    if (!mergeDeadline.hasExpired()) {
        return true;
    }
    SX_LOG(QStringLiteral("Merge of %1 did not finish in time; index taken back.").arg(indexFile));
    EndMerge();
    return false;
}

void CSearchPrivate::EndMerge() {
    merging = false;
    try {
        if (!db.IsOpen()) {
            OpenMainConnection();
        }
    } catch (const CIdxSQLite3Exception& error) {
        LogIndexException(indexFile, error);
        CloseQuietly(db);
    } catch (const std::exception&) {
        CloseQuietly(db);
    }
    searchable = db.IsOpen();
    if (searchable) {
        taskConnections->Resume();
    }
}

int CSearchPrivate::GetIndexVersion() {
    return storedText.GetIndexVersion();
}

bool CSearchPrivate::GetFileText(const qint64& fileId, QString& text, bool keepFirstLine) {
    return storedText.GetFileText(fileId, text, keepFirstLine);
}

bool CSearchPrivate::GetSnippet(const qint64& fileId, const QString& pattern, int searchType,
                                QString& snippet) {
    return storedText.GetSnippet(fileId, pattern, searchType, snippet);
}

bool CSearchPrivate::GetHitOffsets(QMap<int, int>& hits, const qint64& fileId,
                                   const QString& pattern, int searchType, const QString& text) {
    return GetStoredHitOffsets(
        hits, fileId, pattern, searchType, text, [this] { return OpenConnection(true); },
        indexFile);
}
