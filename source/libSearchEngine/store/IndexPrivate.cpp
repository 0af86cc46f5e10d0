// The index writer of one volume (see IndexPrivate.h): opening and repair,
// document writes in the open transaction (a failed document's rows deleted
// again; renames and type removals in a savepoint), loads, commit and merge.
#include "store/IndexPrivate.h"

#include <sqlite3.h>

#include <algorithm>

#include <QFileInfo>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QTimer>

#include "DocFile.h"
#include "core/AppPath.h"
#include "log/Logger.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IdxSQLite3Query.h"
#include "store/IndexCallBack.h"
#include "store/IndexFormat.h"
#include "store/IndexSchema.h"
#include "system/SystemUtil.h"
#include "tokenize/TermBudget.h"

namespace {

// The writer commits every 5 to 15 s and merges every 10 to 30 s, drawn once per
// index, so that the volumes rarely commit or merge at the same moment.
constexpr int kCommitBaseS = 5;
constexpr int kCommitSpreadS = 10;
constexpr int kMergeBaseS = 10;
constexpr int kMergeSpreadS = 20;
// Without waiting, the 301st write in a row commits the batch.
constexpr int kBatchWrites = 300;
// Texts of added documents wait until they hold this many bytes (see the header):
// a few of the full-text table's own flushes (1 MiB of pending terms) apart.
constexpr qint64 kPendingTextBytes = 4 * 1024 * 1024;
// A merge that finds the index busy is retried for a while once the backlog grows.
constexpr int kMergeBacklog = 600;
// A backlog of 601 to 3000 writes is retried for 10 s and a longer one for 40 s, with 100 ms
// between tries.
constexpr int kMergeLongBacklog = 3000;
constexpr int kMergeWaitMs = 10000;
constexpr int kMergeLongWaitMs = 40000;
constexpr int kMergeRetryMs = 100;
// Bounds the wait for the writer's mutex in the destructor and in FlushAndSync; when it runs out,
// both return without flushing.
constexpr int kFlushWaitMs = 5000;
// Opening steps through this many rows to see that the index can be read.
constexpr int kProbeRows = 500;
constexpr int kPopulatedCount = 10;
// While the search program runs, merges leave its readers alone.
constexpr char kSearchProgramName[] = "sxgui";
// Gives moved archives' members their container's new id. Kept with the writer's
// renames; the other statements' texts are in IndexSchema.h.
constexpr char kSqlRenameParent[] = "UPDATE FileStat SET parent = ?1 WHERE parent = ?2";

// Reads a timer interval in milliseconds from the environment. An unset, non-numeric, zero or
// negative value gives 0, which DrawIntervalMs takes as no override.
int IntervalOverrideMs(const char* name) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : 0;
}

int DrawIntervalMs(int overrideMs, int baseS, int spreadS) {
    if (overrideMs > 0) {
        return overrideMs;
    }
    // bounded() leaves out its upper limit, hence the + 1: base 5 with spread 10 draws 0 to 10,
    // which gives 5000 to 15000 ms in whole seconds.
    return (baseS + static_cast<int>(QRandomGenerator::global()->bounded(spreadS + 1))) * 1000;
}

int CommitOverrideMs() {
    // Read once per process, so changing the variable after the first index was made has no
    // effect. The merge override works the same way.
    static const int value = IntervalOverrideMs("SX_INDEX_COMMIT_MS");
    return value;
}

int MergeOverrideMs() {
    static const int value = IntervalOverrideMs("SX_INDEX_MERGE_MS");
    return value;
}

// The program name whose running processes hold merges back (a test seam, so that
// a search program run by other tests on the machine does not count).
QString SearchProgramName() {
    static const QString name = qEnvironmentVariableIsSet("SX_SEARCH_PROGRAM_NAME")
                                    ? qEnvironmentVariable("SX_SEARCH_PROGRAM_NAME")
                                    : QString::fromLatin1(kSearchProgramName);
    return name;
}

// SQLite's code of a stored exception code (the stored code less 1000).
int ErrorCode(int storedCode) {
    // A stored 1011 becomes 11, SQLITE_CORRUPT. A code not above the offset is returned as it is.
    return storedCode > CIDXSQLITE_CODE_OFFSET ? storedCode - CIDXSQLITE_CODE_OFFSET : storedCode;
}

int PrimaryCode(int code) {
    // SQLite keeps the primary code in the low byte of an extended one: 267 & 0xff is 11,
    // SQLITE_CORRUPT. The wrapper's own error code is kept whole, so that masking cannot turn it
    // into one of SQLite's.
    return code == CIDXSQLITE_ERROR ? code : (code & 0xff);
}

// Only these mean the file itself is bad; anything else may pass.
bool IsDamageCode(int code) {
    const int primary = PrimaryCode(code);
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// While opening, a statement that does not fit the schema (SQLITE_ERROR) also
// means the file is not an index this writer can use.
bool IsUnusableLayout(int code) {
    return IsDamageCode(code) || PrimaryCode(code) == SQLITE_ERROR;
}

// A path that exists, or an archive member whose archive exists.
bool ExistsOnDisk(const QString& path) {
    if (QFileInfo::exists(path)) {
        return true;
    }
    // Cuts the path from the right until something exists, and that ancestor decides. For
    // /a/b.zip/c/d.txt, /a/b.zip/c is missing and /a/b.zip is a file, so the member counts as
    // existing. If the first ancestor found is a folder, the path is gone. The loop ends before it
    // would test the root.
    QString ancestor = path;
    for (int slash = ancestor.lastIndexOf('/'); slash > 0; slash = ancestor.lastIndexOf('/')) {
        ancestor.truncate(slash);
        const QFileInfo info(ancestor);
        if (info.exists()) {
            return info.isFile();
        }
    }
    return false;
}

QString WithoutTrailingSlash(QString path) {
    // "/data//" becomes "/data", while a lone "/" is kept by the size test.
    while (path.size() > 1 && path.endsWith('/')) {
        path.chop(1);
    }
    return path;
}

}  // namespace

// The writer's mutex, taken blocking (wait) or only when free.
class CIndexPrivate::WriteLock {
public:
    // With wait false the constructor may come back without the mutex, so callers have to ask
    // IsLocked before they touch anything.
    WriteLock(QRecursiveMutex& mutex, bool wait) : m_mutex(mutex) {
        if (wait) {
            m_mutex.lock();
            m_locked = true;
        } else {
            // The mutex is recursive, so this also succeeds when the calling thread holds it
            // already. AddFile relies on that when it calls UpdateFile and ReturnFile.
            m_locked = m_mutex.tryLock();
        }
    }
    ~WriteLock() {
        if (m_locked) {
            m_mutex.unlock();
        }
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool IsLocked() const { return m_locked; }

private:
    QRecursiveMutex& m_mutex;
    bool m_locked = false;
};

// ---- Construction and shutdown ------------------------------------------------

CIndexPrivate::CIndexPrivate(const QString& drive, const QString& indexDir,
                             IIndexCallBack* callback)
    : m_pCallBack(callback),
      m_qstrDrive(drive),
      m_qstrIndexDir(indexDir),
      m_pMutex(std::make_unique<QRecursiveMutex>()) {
    m_qstrName = MakeIndexName(drive);
    m_qstrIndexFile = MakeIndexFilePath(indexDir, m_qstrName);

    m_pCommitTimer = new QTimer(this);
    connect(m_pCommitTimer, &QTimer::timeout, this, &CIndexPrivate::onCommit);
    // Queued, so a msgCommit emitted on another thread, or deep inside a write, runs onCommit
    // later from this object's event loop.
    connect(this, &CIndexPrivate::msgCommit, this, &CIndexPrivate::onCommit, Qt::QueuedConnection);
    m_pCommitTimer->start(DrawIntervalMs(CommitOverrideMs(), kCommitBaseS, kCommitSpreadS));

    m_pMergeTimer = new QTimer(this);
    connect(m_pMergeTimer, &QTimer::timeout, this, &CIndexPrivate::onMerge);
    m_pMergeTimer->start(DrawIntervalMs(MergeOverrideMs(), kMergeBaseS, kMergeSpreadS));

    // Fires once per start. TryMergeWithin starts it again itself while the index stays busy, so
    // no more than one try is pending.
    m_pMergeRetryTimer = new QTimer(this);
    m_pMergeRetryTimer->setSingleShot(true);
    m_pMergeRetryTimer->setInterval(kMergeRetryMs);
    connect(m_pMergeRetryTimer, &QTimer::timeout, this, [this]() { TryMergeWithin(); });
}

CIndexPrivate::~CIndexPrivate() {
    // Without a successful open there is no transaction to save.
    if (!m_bOpened) {
        return;
    }
    if (!m_pMutex->tryLock(kFlushWaitMs)) {
        SX_LOG(
            QStringLiteral("Index %1 is still busy, closing it without a flush.").arg(m_qstrName));
        return;
    }
    // The flush has to come first: closing discards the queued texts, and SQLite rolls back a
    // transaction that is still open.
    FlushLocked(true);
    CloseConnection();
    m_pMutex->unlock();
}

int CIndexPrivate::CommitIntervalMs() const {
    return m_pCommitTimer->interval();
}

int CIndexPrivate::MergeIntervalMs() const {
    return m_pMergeTimer->interval();
}

// ---- Opening --------------------------------------------------------------------

bool CIndexPrivate::Open() {
    QMutexLocker locker(m_pMutex.get());
    if (m_db.IsOpen()) {
        Commit();  // a second open keeps what was written so far
    }
    // Dropping the old connection first leaves the steps below free to check, upgrade or replace
    // the file.
    CloseConnection();
    m_bOpened = false;
    // Writers refuse from here on. PrepareIndex clears the flag once the file is open and its
    // statements are prepared.
    m_bUnavailable = true;
    // The steps run in the order check, upgrade, prepare, and the first that is not Done skips the
    // ones after it. Rebuild, from whichever step, replaces the file with an empty index; Failed
    // leaves the file alone, so a later Open can try again.
    OpenStep step = CheckIndex();
    if (step == OpenStep::Done) {
        step = UpgradeIndex();
    }
    if (step == OpenStep::Done) {
        step = PrepareIndex();
    }
    if (step == OpenStep::Rebuild) {
        // RebuildNow runs PrepareIndex itself, so Done here already means that m_db is open and in
        // a transaction.
        step = RebuildNow() ? OpenStep::Done : OpenStep::Failed;
    }
    if (step == OpenStep::Failed) {
        SX_LOG(QStringLiteral("Index file %1 cannot be opened now.").arg(m_qstrIndexFile));
    }
    m_bOpened = step == OpenStep::Done;
    return m_bOpened;
}

CIndexPrivate::OpenStep CIndexPrivate::CheckIndex() {
    // A first run takes the same way as a damaged file: CreateIndex copes with there being nothing
    // to remove.
    if (!QFileInfo::exists(m_qstrIndexFile)) {
        return OpenStep::Rebuild;
    }
    if (IsIndexMarkedDamaged(m_qstrIndexFile)) {
        SX_LOG(QStringLiteral("Index file %1 is marked damaged.").arg(m_qstrIndexFile));
        return OpenStep::Rebuild;
    }
    // Filled apart and swapped in only after every read has succeeded, so a failure half way
    // leaves m_setFileIds as it was.
    QSet<qint64> ids;
    try {
        // A connection of its own, closed again before UpgradeIndex opens the next one; m_db stays
        // closed until the layout is known to fit.
        CIdxSQLite3DB db;
        OpenIndexDatabase(db, m_qstrIndexFile, false);
        if (ReadVersion(db) < kOldestReadableVersion) {
            return OpenStep::Rebuild;
        }
        CIdxSQLite3Query probe = db.Query(kSqlProbeQuery);
        // An index with fewer rows than the limit ends the loop early. What counts is that
        // stepping throws when the pages cannot be read.
        for (int row = 0; row < kProbeRows && !probe.IsDone(); ++row) {
            probe.Step();
        }
        probe.Finalize();
        // These ids later decide in AddFile whether a document is inserted or updated.
        for (CIdxSQLite3Query query = db.Query(kSqlIdQuery); !query.IsDone(); query.Step()) {
            ids.insert(query.Int64Value(0));
        }
        db.Close();
    } catch (const CIdxSQLite3Exception& e) {
        LogException(e);
        // A locked file or a passing read error gives Failed and keeps the index; a rebuild would
        // throw away all its documents.
        return IsDamageCode(ErrorCode(e.Code())) ? OpenStep::Rebuild : OpenStep::Failed;
    }
    m_setFileIds.swap(ids);
    return OpenStep::Done;
}

int CIndexPrivate::ReadVersion(CIdxSQLite3DB& db) const {
    try {
        const int version = ReadIndexVersion(db);
        if (version < kOldestReadableVersion) {
            SX_LOG(QStringLiteral("Index file %1 has version %2, too old.")
                       .arg(m_qstrIndexFile)
                       .arg(version));
        }
        return version;
    } catch (const CIdxSQLite3Exception& e) {
        // No version table: not an index of ours (an empty file, say).
        if (PrimaryCode(ErrorCode(e.Code())) != SQLITE_ERROR) {
            // Every other error goes on to the catch in CheckIndex, which tells damage from
            // trouble that may pass.
            throw;
        }
        LogException(e);
        // Stands for "no version"; CheckIndex compares it with the oldest readable version like a
        // real number.
        return -1;
    }
}

CIndexPrivate::OpenStep CIndexPrivate::UpgradeIndex() {
    try {
        CIdxSQLite3DB db;
        OpenIndexDatabase(db, m_qstrIndexFile, false);
        const int version = ReadIndexVersion(db);
        SX_LOG(QStringLiteral("Index file %1 version %2.").arg(m_qstrIndexFile).arg(version));
        // False means that the stored version cannot be brought to the current format, and the
        // documents have to be indexed again.
        if (!UpgradeIndexFormat(db, version)) {
            return OpenStep::Rebuild;
        }
        db.Close();
        return OpenStep::Done;
    } catch (const CIdxSQLite3Exception& e) {
        SX_LOG(QStringLiteral("Upgrade of index file %1 failed, exception %2.")
                   .arg(m_qstrIndexFile)
                   .arg(e.Code()));
        // Wider than the test in CheckIndex: an upgrade statement that fails with SQLITE_ERROR
        // also shows a layout that cannot be used.
        return IsUnusableLayout(ErrorCode(e.Code())) ? OpenStep::Rebuild : OpenStep::Failed;
    }
}

bool CIndexPrivate::RebuildNow() {
    // If PrepareIndex asks for a rebuild of the file just created, that counts as failure, so
    // rebuilding cannot go round in circles. The caller must hold the mutex, as Open and RunLoad
    // do.
    m_bOpened = CreateIndex() && PrepareIndex() == OpenStep::Done;
    return m_bOpened;
}

bool CIndexPrivate::CreateIndex() {
    // An open connection would go on working on the removed file, so it has to be closed before
    // the files go.
    CloseConnection();
    const bool existed = QFileInfo::exists(m_qstrIndexFile);
    // Readers of the search program close the files before they go. A damaged
    // file goes also when they refuse, so they are told of the new one either way.
    const bool asked = existed && m_pCallBack != nullptr;
    if (asked && !m_pCallBack->TryMergeIdx(m_qstrDrive)) {
        SX_LOG(QStringLiteral("The search program still reads index %1.").arg(m_qstrDrive));
    }
    if (existed) {
        SX_LOG(QStringLiteral("Remove index file %1.").arg(m_qstrIndexFile));
    }
    SX_LOG(QStringLiteral("Remove index %1 cache data.").arg(m_qstrDrive));
    // When the old files cannot be removed, no schema is written over them; the old index stays
    // and the rebuild fails.
    bool created = RemoveIndexFiles(m_qstrIndexFile);
    if (created) {
        try {
            CIdxSQLite3DB db;
            OpenIndexDatabase(db, m_qstrIndexFile, false);
            CreateIndexSchema(db);
            db.Close();
        } catch (const CIdxSQLite3Exception& e) {
            LogException(e);
            OnDbError(ErrorCode(e.Code()));
            created = false;
        }
    }
    if (created) {
        // What memory holds about the old index is forgotten only once the new file exists. Left
        // in place, the ids would make AddFile update documents that have no rows.
        m_setFileIds.clear();
        m_uncommittedAdds.clear();
        m_nUncommitted = 0;
        m_nUnmerged = 0;
        RestrictIndexFileModes(m_qstrIndexFile);
    }
    // Runs after a failed creation too, so that each TryMergeIdx is followed by its FinishMergeIdx
    // and the search program is not left waiting.
    if (asked) {
        m_pCallBack->FinishMergeIdx(m_qstrDrive);
    }
    return created;
}

CIndexPrivate::OpenStep CIndexPrivate::PrepareIndex() {
    try {
        // Makes the call repeatable: RebuildNow gets here after an earlier PrepareIndex may have
        // failed with the connection half set up.
        CloseConnection();
        OpenIndexDatabase(m_db, m_qstrIndexFile, false);
        m_db.ExecSql(kSqlWriterSetUp);
        PrepareStatements();
        // From here a transaction is kept open between writes. Documents collect in it, Commit
        // ends it and begins the next, and EnsureTransaction begins one where that failed.
        m_db.ExecSql(kSqlBegin);
    } catch (const CIdxSQLite3Exception& e) {
        const int code = ErrorCode(e.Code());
        // Marks the file for damage codes only. The marker is set once more below, because
        // SQLITE_ERROR leads to a rebuild here as well.
        OnDbError(code);
        CloseConnection();
        m_bUnavailable = true;
        if (!IsUnusableLayout(code)) {
            LogException(e);
            return OpenStep::Failed;
        }
        // The marker outlives the process: if the rebuild does not get done now, CheckIndex finds
        // it at the next open and rebuilds then.
        SetIndexDamageMarker(m_qstrIndexFile, true);
        SX_LOG(QStringLiteral("Index file %1 is crashed, will be rebuild, exception %2.")
                   .arg(m_qstrIndexFile)
                   .arg(e.Code()));
        return OpenStep::Rebuild;
    }
    m_bUnavailable = false;
    // Cleared only now that opening, preparing and beginning a transaction have all worked.
    // Clearing it earlier could hide the damage after a crash in between.
    SetIndexDamageMarker(m_qstrIndexFile, false);
    RestrictIndexFileModes(m_qstrIndexFile);
    return OpenStep::Done;
}

void CIndexPrivate::PrepareStatements() {
    // Prepared once per connection and used again for every document. A statement added here also
    // belongs in the list in CloseConnection, which has to finalize it before the database is
    // closed.
    m_stmtInsertExt = m_db.PrepareStatement(kSqlInsertExt);
    m_stmtInsertText = m_db.PrepareStatement(kSqlInsertText);
    m_stmtTextExists = m_db.PrepareStatement(kSqlTextExists);
    m_stmtUpdateText = m_db.PrepareStatement(kSqlUpdateText);
    m_stmtInsertFile = m_db.PrepareStatement(kSqlInsertFile);
    m_stmtUpdateStat = m_db.PrepareStatement(kSqlUpdateStat);
    m_stmtMarkRemoved = m_db.PrepareStatement(kSqlMarkRemoved);
    m_stmtMarkReturned = m_db.PrepareStatement(kSqlMarkReturned);
    m_stmtDeleteRows = m_db.PrepareStatement(kSqlDeleteRows);
}

void CIndexPrivate::CloseConnection() {
    CIdxSQLite3Statement* statements[] = {
        &m_stmtInsertExt,    &m_stmtInsertText, &m_stmtUpdateText,
        &m_stmtInsertFile,   &m_stmtUpdateStat, &m_stmtMarkRemoved,
        &m_stmtMarkReturned, &m_stmtDeleteRows, &m_stmtTextExists};
    // Their rows go with the open transaction.
    m_pendingTexts.clear();
    m_nPendingTextBytes = 0;
    // Each statement has its own try, so that one that reports an old failure does not keep the
    // others from being finalized.
    for (CIdxSQLite3Statement* statement : statements) {
        try {
            statement->Finalize();
        } catch (const CIdxSQLite3Exception&) {
            // finalize reports the statement's last failure, already handled
        }
    }
    try {
        // Writes not yet committed are rolled back by SQLite here; a caller that wants to keep
        // them commits first, as Open does.
        m_db.Close();
    } catch (const CIdxSQLite3Exception& e) {
        LogException(e);
    }
}

// ---- Errors and transactions ---------------------------------------------------

void CIndexPrivate::LogException(const CIdxSQLite3Exception& e) const {
    SX_LOG(
        QStringLiteral("Index file %1 have an exception %2.").arg(m_qstrIndexFile).arg(e.Code()));
}

// Takes the stored code as RunStatements returns it and converts it for OnDbError. Passing it on
// unconverted would miss damage: 1011 & 0xff is 243, not 11.
void CIndexPrivate::LogWriteFailure(int storedCode) {
    SX_LOG(
        QStringLiteral("Index file %1 have an exception %2.").arg(m_qstrIndexFile).arg(storedCode));
    OnDbError(ErrorCode(storedCode));
}

void CIndexPrivate::OnDbError(int code) {
    if (!IsDamageCode(code)) {
        return;
    }
    // The flag stops document writes in this process at once, and the marker makes the next Open
    // rebuild. Nothing is removed here, since callers may still be in the middle of a statement.
    m_bUnavailable = true;
    SetIndexDamageMarker(m_qstrIndexFile, true);
    SX_LOG(QStringLiteral("Index file %1 is damaged, will remove and rebuild it.")
               .arg(m_qstrIndexFile));
}

void CIndexPrivate::EnsureTransaction() {
    // sqlite3_get_autocommit is nonzero outside a transaction. SQLite is asked rather than a flag
    // of our own, because on errors such as a full disk it may roll back by itself.
    if (m_db.IsOpen() && sqlite3_get_autocommit(m_db.Handle()) != 0) {
        m_db.ExecSql(kSqlBegin);
    }
}

void CIndexPrivate::RecoverLostTransaction() {
    // Zero means that the transaction outlived the error: only the failed statement was undone,
    // and the earlier writes still wait for their commit.
    if (!m_db.IsOpen() || sqlite3_get_autocommit(m_db.Handle()) == 0) {
        return;
    }
    // SQLite undid the whole open transaction: its documents are not in the index,
    // so forget their ids and let a later add insert them again.
    if (m_nUncommitted > 0) {
        SX_LOG(QStringLiteral("Index file %1 lost %2 uncommitted writes.")
                   .arg(m_qstrIndexFile)
                   .arg(m_nUncommitted));
    }
    // Only ids added since the last commit are listed here. Documents committed before are still
    // in the file and stay known.
    for (const qint64 id : qAsConst(m_uncommittedAdds)) {
        m_setFileIds.remove(id);
    }
    m_uncommittedAdds.clear();
    m_pendingTexts.clear();
    m_nPendingTextBytes = 0;
    m_nUncommitted = 0;
    try {
        m_db.ExecSql(kSqlBegin);
    } catch (const CIdxSQLite3Exception& e) {
        LogException(e);
    }
}

// Returns 0 or the stored exception code. There is no savepoint, so statements that succeeded
// before the failing one stay in the transaction, and the caller has to undo them, as AddFile does
// through UndoPartialInsert.
int CIndexPrivate::RunStatements(const std::function<void()>& writes) {
    try {
        EnsureTransaction();
        writes();
        return 0;
    } catch (const CIdxSQLite3Exception& e) {
        RecoverLostTransaction();
        return e.Code();
    }
}

// For changes to many rows that must happen all together or not at all. It costs a savepoint,
// which the single document writes do without.
int CIndexPrivate::RunInSavepoint(const std::function<void()>& writes) {
    try {
        EnsureTransaction();
        m_db.ExecSql(kSqlSavepoint);
    } catch (const CIdxSQLite3Exception& e) {
        return e.Code();
    }
    try {
        writes();
        // Release only joins the changes to the open transaction; they reach the file with the
        // next Commit.
        m_db.ExecSql(kSqlReleaseSavepoint);
        return 0;
    } catch (const CIdxSQLite3Exception& e) {
        try {
            // Rolling back to a savepoint leaves the savepoint itself in place, so it still has to
            // be released, or it would stay open under the later writes.
            m_db.ExecSql(kSqlRollbackToSavepoint);
            m_db.ExecSql(kSqlReleaseSavepoint);
        } catch (const CIdxSQLite3Exception& undo) {
            LogException(undo);
            // If the partial change cannot be undone, the whole transaction goes, since the next
            // commit would otherwise make half of the change permanent.
            DropOpenTransaction();
        }
        // Needed when SQLite itself rolled everything back. After DropOpenTransaction it normally
        // finds a new transaction open and returns at once.
        RecoverLostTransaction();
        return e.Code();
    }
}

void CIndexPrivate::UndoPartialInsert(qint64 fileId, int written) {
    if (written == 0) {
        return;  // the failed statement was the first, and SQLite undid it
    }
    try {
        // Reached with at least one statement of the document done, so its rows are deleted by id.
        // If that fails too, the transaction is given up rather than committed with half a
        // document.
        m_stmtDeleteRows.Bind(1, fileId);
        m_stmtDeleteRows.ExecSql();
    } catch (const CIdxSQLite3Exception& e) {
        LogException(e);
        DropOpenTransaction();
    }
}

void CIndexPrivate::DropOpenTransaction() {
    try {
        m_db.ExecSql(kSqlRollback);
    } catch (const CIdxSQLite3Exception& e) {
        LogException(e);
    }
    // Also right when the rollback threw because SQLite had already ended the transaction: the
    // real state is looked at, not the outcome of the statement.
    RecoverLostTransaction();
}

void CIndexPrivate::CountWrites(int count) {
    m_nUncommitted += count;
}

void CIndexPrivate::CommitAfterDocument(bool wait, int countBefore) {
    // countBefore is the number of open writes before the one just made: at 299 the batch goes on,
    // at 300 that write is the 301st and commits. A waiting caller gets a commit after each write.
    if (wait || countBefore >= kBatchWrites) {
        Commit();
    } else if (m_nPendingTextBytes >= kPendingTextBytes) {
        // Frees the memory of the texts but leaves the transaction open, so the batch goes on.
        WritePendingTexts();
    }
}

void CIndexPrivate::Commit() {
    // Has to come before the commit, so that a document's rows and its text become durable
    // together. It may also lose the transaction and set the count to 0, so the count is tested
    // after it.
    WritePendingTexts();
    if (m_nUncommitted == 0) {
        return;
    }
    try {
        m_db.ExecSql(kSqlCommit);
    } catch (const CIdxSQLite3Exception& e) {
        LogException(e);
        OnDbError(ErrorCode(e.Code()));
        // After a busy error SQLite keeps the transaction, and the counts stay for the next try;
        // if it was rolled back, its ids are forgotten here.
        RecoverLostTransaction();
        return;
    }
    // Committed writes still sit in the log beside the database; they count as unmerged until a
    // merge has folded them in.
    m_nUnmerged += m_nUncommitted;
    m_nUncommitted = 0;
    // These documents are durable now, so a later lost transaction must not forget them.
    m_uncommittedAdds.clear();
    try {
        m_db.ExecSql(kSqlBegin);
    } catch (const CIdxSQLite3Exception& e) {
        LogException(e);  // the next write begins it
    }
}

// ---- Loads -----------------------------------------------------------------------

template <class Fill>
bool CIndexPrivate::RunLoad(const char* sql, const Fill& fill, const std::function<void()>& clear) {
    QMutexLocker locker(m_pMutex.get());
    try {
        // The query starts on its first row, so the end is tested before the row is read and an
        // empty result never calls fill.
        for (CIdxSQLite3Query query = m_db.Query(sql); !query.IsDone(); query.Step()) {
            fill(query);
        }
        return true;
    } catch (const CIdxSQLite3Exception& e) {
        LogException(e);
        const int code = ErrorCode(e.Code());
        OnDbError(code);
        // The caller never sees half a result. After a rebuild the emptied container also matches
        // the new empty index, which is why the load can then return true.
        clear();
        // A damaged index is replaced by an empty one at once; anything else is
        // reported, and the caller asks again later.
        return IsDamageCode(code) && RebuildNow();
    }
}

bool CIndexPrivate::LoadFileStats(QHash<qint64, IndexFileStat>& stats) {
    return RunLoad(
        kSqlStatQuery,
        [&stats](const CIdxSQLite3Query& row) {
            IndexFileStat stat;
            stat.modifyTime = row.Int64Value(1);
            stat.size = row.Int64Value(2);
            stat.present = row.IntValue(3) != 0;
            stats.insert(row.Int64Value(0), stat);
        },
        [&stats]() { stats.clear(); });
}

bool CIndexPrivate::LoadPaths(QHash<qint64, QString>& paths) {
    return RunLoad(
        kSqlPathQuery,
        [&paths](const CIdxSQLite3Query& row) {
            paths.insert(row.Int64Value(0), QString::fromUtf8(row.TextValue(1)));
        },
        [&paths]() { paths.clear(); });
}

bool CIndexPrivate::LoadParents(QHash<qint64, qint64>& parents) {
    return RunLoad(
        kSqlParentQuery,
        [&parents](const CIdxSQLite3Query& row) {
            parents.insert(row.Int64Value(0), row.Int64Value(1));
        },
        [&parents]() { parents.clear(); });
}

bool CIndexPrivate::LoadRemovedIds(QSet<qint64>& ids) {
    return RunLoad(
        kSqlRemovedQuery, [&ids](const CIdxSQLite3Query& row) { ids.insert(row.Int64Value(0)); },
        [&ids]() { ids.clear(); });
}

bool CIndexPrivate::LoadFileIds(QVector<qint64>& ids) {
    return RunLoad(
        kSqlIdQuery, [&ids](const CIdxSQLite3Query& row) { ids.append(row.Int64Value(0)); },
        [&ids]() { ids.clear(); });
}

bool CIndexPrivate::IsPopulated() {
    QMutexLocker locker(m_pMutex.get());
    try {
        // The count has to exceed the limit: 10 files are not enough, 11 are.
        return m_db.Query(kSqlCountQuery).Int64Value(0) > kPopulatedCount;
    } catch (const CIdxSQLite3Exception& e) {
        LogException(e);
        // Damage is only marked here, not repaired as in the loads, and a failed count reads as
        // not populated.
        OnDbError(ErrorCode(e.Code()));
        return false;
    }
}

// ---- Document writes ---------------------------------------------------------------

void CIndexPrivate::InsertDocument(const CDocFile& doc, int& written) {
    // The file row goes first, so a clash on a known id shows up with written still at 0. written
    // is a reference because the caller needs the progress after an exception, when nothing is
    // returned.
    m_stmtInsertFile.Bind(1, doc.GetFileId());
    m_stmtInsertFile.Bind(2, doc.GetModifyTime());
    m_stmtInsertFile.Bind(3, doc.GetSize());
    m_stmtInsertFile.Bind(4, doc.GetFilePath());
    // Both parameters are set on either branch, since SQLite keeps a statement's earlier bindings
    // over a reset and a plain file could otherwise inherit the container of the archive member
    // before it.
    if (doc.GetContainerId() != 0) {
        m_stmtInsertFile.Bind(5, doc.GetContainerId());
        m_stmtInsertFile.Bind(6, doc.GetArchiveIndex());
    } else {
        m_stmtInsertFile.BindNull(5);
        m_stmtInsertFile.BindNull(6);
    }
    m_stmtInsertFile.ExecSql();
    ++written;
    m_stmtInsertExt.Bind(1, doc.GetFileId());
    m_stmtInsertExt.Bind(2, doc.GetSuffix());
    m_stmtInsertExt.ExecSql();
    ++written;
    // Holds its own UTF-8 content and path, so the document itself is not needed any more when the
    // text is written later.
    PendingText text{doc.GetFileId(), doc.GetSuffix(),
                     MakeIndexContentUtf8(doc.GetBaseName(), doc.GetText()), doc.GetFilePath()};
    if (HasTextRow(text.fileId)) {
        // A leftover text row would clash with this id only much later if the text were queued.
        // Here a failure is thrown with written at 2, and AddFile undoes the document at once.
        InsertText(text);  // fails here, as the document's own write
        ++written;
        return;
    }
    m_nPendingTextBytes += text.content.size();
    m_pendingTexts.append(std::move(text));
}

bool CIndexPrivate::HasTextRow(qint64 fileId) {
    m_stmtTextExists.Bind(1, fileId);
    const bool found = !m_stmtTextExists.Query().IsDone();
    // Ends the read; the statement would otherwise stay active on its row.
    m_stmtTextExists.Reset();
    return found;
}

void CIndexPrivate::InsertText(const PendingText& text) {
    m_stmtInsertText.Bind(1, text.fileId);
    m_stmtInsertText.Bind(2, text.suffix);
    ExecIndexContent(m_stmtInsertText, 3, text.content, text.path);
}

void CIndexPrivate::WritePendingTexts() {
    if (m_pendingTexts.isEmpty()) {
        return;
    }
    QVector<PendingText> texts;
    // Works on a list of its own: a write that fails below can end in RecoverLostTransaction,
    // which clears m_pendingTexts while this loop is still running.
    texts.swap(m_pendingTexts);
    m_nPendingTextBytes = 0;
    // SQLite's full-text tables write out their pending terms early when a row id comes out of
    // order. Ascending ids, 3, 7, 9 instead of 9, 3, 7, keep those writes few.
    std::sort(texts.begin(), texts.end(),
              [](const PendingText& a, const PendingText& b) { return a.fileId < b.fileId; });
    for (const PendingText& text : qAsConst(texts)) {
        // A transaction lost on the way took the other rows of the texts after it.
        if (m_uncommittedAdds.contains(text.fileId)) {
            WritePendingText(text);
        }
    }
}

void CIndexPrivate::WritePendingText(const PendingText& text) {
    // Runs on its own, so one text that fails does not stop the others. The document was already
    // reported as added, so nothing but the log tells of the failure.
    const int code = RunStatements([this, &text]() { InsertText(text); });
    if (code == 0) {
        return;
    }
    LogWriteFailure(code);
    // Still in the open transaction: the document's other rows go, and a later
    // add writes it anew.
    if (m_uncommittedAdds.removeAll(text.fileId) > 0) {
        // Skipped when the transaction was lost, as RecoverLostTransaction has then emptied the
        // list and forgotten the id already.
        m_setFileIds.remove(text.fileId);
        // The 2 stands for the file row and the extension row, which InsertDocument wrote before
        // it queued the text.
        UndoPartialInsert(text.fileId, 2);
    }
}

int CIndexPrivate::ExecIndexContent(CIdxSQLite3Statement& statement, int param,
                                    const QByteArray& content, const QString& path) {
    CTermBudget::TakeCapReached();  // forget what an earlier statement left
    // The number of changed rows goes back to the caller: UpdateDocument reads 0 as a document
    // without a text row.
    const int changes = statement.ExecSqlWithText(param, content);
    // Asked right after the statement, so that the answer is about this text and not about another
    // document's.
    if (CTermBudget::TakeCapReached()) {
        SX_LOG(QStringLiteral("Only the first %1 distinct words of %2 are indexed.")
                   .arg(CTermBudget::MaxDistinctTerms())
                   .arg(path));
    }
    return changes;
}

bool CIndexPrivate::UpdateDocument(const CDocFile& doc) {
    // Text first: when the time and size fail to follow, the pipeline still sees
    // the old ones and updates the document again.
    m_stmtUpdateText.Bind(2, doc.GetFileId());
    if (ExecIndexContent(m_stmtUpdateText, 1,
                         MakeIndexContentUtf8(doc.GetBaseName(), doc.GetText()),
                         doc.GetFilePath()) == 0) {
        // Nothing was changed yet, and UpdateFile inserts the document instead.
        return false;
    }
    m_stmtUpdateStat.Bind(1, doc.GetModifyTime());
    m_stmtUpdateStat.Bind(2, doc.GetSize());
    m_stmtUpdateStat.Bind(3, doc.GetFileId());
    m_stmtUpdateStat.ExecSql();
    return true;
}

bool CIndexPrivate::AddFile(const boost::shared_ptr<CDocFile>& doc, bool wait) {
    if (!doc) {
        return false;
    }
    WriteLock lock(*m_pMutex, wait);
    // False without a wait can simply mean busy. Nothing was written or queued, so the caller can
    // offer the document again.
    if (!lock.IsLocked() || m_bUnavailable) {
        return false;
    }
    const qint64 id = doc->GetFileId();
    if (m_setFileIds.contains(id)) {
        SX_LOG(QStringLiteral("Warning: File %1(%2) repeated, will update it.")
                   .arg(id)
                   .arg(doc->GetFilePath()));
        // The update renews text, time and size, and ReturnFile takes back an earlier removal
        // mark. Both take the mutex again, which this thread already holds.
        return UpdateFile(doc, wait) && ReturnFile(id, wait);
    }
    // Taken before the write, as CommitAfterDocument expects.
    const int countBefore = m_nUncommitted;
    int written = 0;
    const int code = RunStatements([this, &doc, &written]() { InsertDocument(*doc, written); });
    if (code != 0) {
        // Does nothing when the first statement failed; otherwise it removes the rows written so
        // far, so that a retry starts clean.
        UndoPartialInsert(id, written);
        // A constraint failure on the very first statement means that the file row exists although
        // m_setFileIds did not know the id.
        if (PrimaryCode(ErrorCode(code)) == SQLITE_CONSTRAINT && written == 0) {
            // Its rows are there after all: a retry updates them.
            SX_LOG(QStringLiteral("Index file %1 have an exception %2.")
                       .arg(m_qstrIndexFile)
                       .arg(code));
            SX_LOG(QStringLiteral("FileID %1(%2) repeated.").arg(id).arg(doc->GetFilePath()));
            m_setFileIds.insert(id);
        } else {
            LogWriteFailure(code);
        }
        return false;
    }
    m_setFileIds.insert(id);
    // Has to come before CommitAfterDocument: WritePendingTexts skips a text whose id is not in
    // this list, and the document would be committed without its words.
    m_uncommittedAdds.append(id);
    CountWrites(1);
    CommitAfterDocument(wait, countBefore);
    return true;
}

bool CIndexPrivate::UpdateFile(const boost::shared_ptr<CDocFile>& doc, bool wait) {
    if (!doc) {
        return false;
    }
    WriteLock lock(*m_pMutex, wait);
    if (!lock.IsLocked() || m_bUnavailable) {
        return false;
    }
    // Every other write sees the texts written.
    WritePendingTexts();
    // Taken after the queued texts are written, since a transaction lost there sets the count back
    // to 0.
    const int countBefore = m_nUncommitted;
    bool inserted = false;
    int written = 0;
    const int code = RunStatements([this, &doc, &inserted, &written]() {
        // A known id without rows (they were lost): write the document anew.
        if (!UpdateDocument(*doc)) {
            inserted = true;
            InsertDocument(*doc, written);
        }
    });
    if (code != 0) {
        // Only an insert leaves new rows to undo. After a plain update that failed, the document's
        // old rows must stay.
        if (inserted) {
            UndoPartialInsert(doc->GetFileId(), written);
        }
        LogWriteFailure(code);
        return false;
    }
    if (inserted) {
        m_setFileIds.insert(doc->GetFileId());
        // The insert has queued the text, and WritePendingTexts writes it only for ids listed
        // here.
        m_uncommittedAdds.append(doc->GetFileId());
    }
    CountWrites(1);
    CommitAfterDocument(wait, countBefore);
    return true;
}

bool CIndexPrivate::WriteById(CIdxSQLite3Statement& statement, qint64 fileId) {
    // Shared by returning, removing and deleting. An id without rows changes nothing in the file
    // but is no error: it counts as one write and gives true.
    const int code = RunStatements([&statement, fileId]() {
        statement.Bind(1, fileId);
        statement.ExecSql();
    });
    if (code != 0) {
        LogWriteFailure(code);
        return false;
    }
    CountWrites(1);
    return true;
}

bool CIndexPrivate::ReturnFile(const qint64& fileId, bool wait) {
    WriteLock lock(*m_pMutex, wait);
    if (!lock.IsLocked() || m_bUnavailable) {
        return false;
    }
    WritePendingTexts();
    if (!WriteById(m_stmtMarkReturned, fileId)) {
        return false;
    }
    m_setFileIds.insert(fileId);
    return true;
}

bool CIndexPrivate::RemoveFile(const qint64& fileId, bool wait) {
    WriteLock lock(*m_pMutex, wait);
    if (!lock.IsLocked() || m_bUnavailable) {
        return false;
    }
    WritePendingTexts();
    // Only marks the document. Its id stays in m_setFileIds, so a later AddFile updates the rows
    // and clears the mark instead of inserting again.
    return WriteById(m_stmtMarkRemoved, fileId);
}

bool CIndexPrivate::DeleteFile(const qint64& fileId, bool wait) {
    WriteLock lock(*m_pMutex, wait);
    if (!lock.IsLocked() || m_bUnavailable) {
        return false;
    }
    WritePendingTexts();
    const bool written = WriteById(m_stmtDeleteRows, fileId);
    if (written) {
        // Forgotten, unlike after RemoveFile, so that a later add inserts the document anew.
        m_setFileIds.remove(fileId);
        m_uncommittedAdds.removeAll(fileId);
    }
    // A deletion is committed at once, together with whatever the batch held, and does not wait
    // for the timer.
    Commit();
    return written;
}

bool CIndexPrivate::RemoveFileType(const QString& ext) {
    QMutexLocker locker(m_pMutex.get());
    if (m_bUnavailable) {
        return false;
    }
    // Saves the earlier writes first: if the savepoint below cannot be undone, the whole
    // transaction is dropped, and it then holds nothing but this removal.
    Commit();
    int count = 0;
    const QString suffix = ext.toLower();
    const int code = RunInSavepoint([this, &suffix, &count]() {
        CIdxSQLite3Statement removeType = m_db.PrepareStatement(kSqlRemoveType);
        removeType.Bind(1, suffix);
        removeType.ExecSql();
        // Counts statements, not files: one for the type and one for each archive, so an archive
        // type with three archives adds 4 to the uncommitted writes.
        count = 1;
        // Members carry their own suffixes, so the statement for the type does not reach them;
        // they are found through the path of their archive.
        if (!IsArchiveExt(suffix)) {
            return;
        }
        // All paths are read before the first update, so that the query does not run over a table
        // that is being changed.
        QStringList archives;
        CIdxSQLite3Statement archiveQuery = m_db.PrepareStatement(kSqlArchiveQuery);
        archiveQuery.Bind(1, suffix);
        for (CIdxSQLite3Query row = archiveQuery.Query(); !row.IsDone(); row.Step()) {
            archives.append(QString::fromUtf8(row.TextValue(0)));
        }
        CIdxSQLite3Statement removeMembers = m_db.PrepareStatement(kSqlRemoveMembers);
        for (const QString& archive : qAsConst(archives)) {
            removeMembers.Bind(1, archive);
            removeMembers.ExecSql();
            ++count;
        }
    });
    if (code != 0) {
        SX_LOG(QStringLiteral("Index file %1 have an exception.").arg(m_qstrIndexFile));
        OnDbError(ErrorCode(code));
        return false;
    }
    // Counted only after the savepoint is released; without a count Commit would find nothing to
    // do.
    CountWrites(count);
    Commit();
    return true;
}

bool CIndexPrivate::RenameFile(const QString& oldPath, const QString& newPath, bool wait) {
    WriteLock lock(*m_pMutex, wait);
    if (!lock.IsLocked() || m_bUnavailable) {
        return false;
    }
    // As in RemoveFileType, earlier writes are made safe first, so a failed move cannot take them
    // along.
    Commit();
    // A folder, an archive and a file move alike: the old path itself and every
    // path below it take the new prefix.
    const QString oldRoot = WithoutTrailingSlash(oldPath);
    const QString newRoot = WithoutTrailingSlash(newPath);
    if (oldRoot.isEmpty() || oldRoot == "/" || newRoot.isEmpty()) {
        SX_LOG(QStringLiteral("Rename of '%1' to '%2' ignored.").arg(oldPath, newPath));
        // True, because a retry would not change anything: a move from the root would put every
        // path under the new prefix.
        return true;
    }
    QVector<QPair<qint64, qint64>> moves;
    // The rows move inside the savepoint, while the id sets are changed only after it has held; on
    // failure memory and file both keep the old ids.
    const int code = RunInSavepoint([&]() { moves = MoveRows(oldRoot, newRoot); });
    if (code != 0) {
        LogWriteFailure(code);
        Commit();
        return false;
    }
    for (const auto& move : qAsConst(moves)) {
        m_setFileIds.remove(move.first);
        m_setFileIds.insert(move.second);
        m_uncommittedAdds.removeAll(move.first);
    }
    // When no row moved the count stays as it was, and the Commit that follows has nothing to
    // write.
    CountWrites(moves.size());
    Commit();
    return true;
}

QVector<QPair<qint64, qint64>> CIndexPrivate::MoveRows(const QString& oldRoot,
                                                       const QString& newRoot) {
    QVector<QPair<qint64, QString>> rows;
    CIdxSQLite3Statement renameQuery = m_db.PrepareStatement(kSqlRenameQuery);
    renameQuery.Bind(1, oldRoot);
    // The list is completed before any row moves, since the moves change the very paths this query
    // selects by.
    for (CIdxSQLite3Query row = renameQuery.Query(); !row.IsDone(); row.Step()) {
        rows.append({row.Int64Value(0), QString::fromUtf8(row.TextValue(1))});
    }
    RenameStatements statements{
        m_db.PrepareStatement(kSqlRenamePath), m_db.PrepareStatement(kSqlRenameTextId),
        m_db.PrepareStatement(kSqlRenameExtId), m_db.PrepareStatement(kSqlReplaceExt),
        m_db.PrepareStatement(kSqlRenameParent)};
    QVector<QPair<qint64, qint64>> moves;
    for (const auto& row : qAsConst(rows)) {
        // With /a/old moved to /b/new, the row /a/old/x.txt keeps its last part "/x.txt" from
        // position 6 and becomes /b/new/x.txt.
        const QString newPath =
            row.second == oldRoot ? newRoot : newRoot + row.second.mid(oldRoot.size());
        const qint64 newId = MoveRow(statements, row.first, row.second, newPath);
        // A row that stayed where it was is not a move; RenameFile must not touch its id or count
        // it.
        if (newId != row.first) {
            moves.append({row.first, newId});
        }
    }
    return moves;
}

qint64 CIndexPrivate::MoveRow(RenameStatements& statements, qint64 oldId, const QString& oldPath,
                              const QString& newPath) {
    SX_LOG(QStringLiteral("Update '%1' to '%2'.").arg(oldPath, newPath));
    if (!ExistsOnDisk(newPath)) {
        SX_LOG(QStringLiteral("Warn: File %1 doesn't exist.").arg(newPath));
        // The row keeps its old path and id; nothing is indexed under a path that is not there.
        return oldId;
    }
    // Ids are made from the path, so a new path means a new id in every table that refers to the
    // document.
    const qint64 newId = CDocFile::MakeFileId(newPath);
    if (newId == oldId) {
        return oldId;
    }
    // A document already indexed at the new path is replaced by the moved one.
    m_stmtDeleteRows.Bind(1, newId);
    m_stmtDeleteRows.ExecSql();
    statements.path.Bind(1, newId);
    statements.path.Bind(2, newPath);
    statements.path.Bind(3, oldId);
    statements.path.ExecSql();
    // Text and extension rows follow to the new id; the content is not read from the file again.
    for (CIdxSQLite3Statement* idStatement : {&statements.textId, &statements.extId}) {
        idStatement->Bind(1, newId);
        idStatement->Bind(2, oldId);
        idStatement->ExecSql();
    }
    const QString suffix = QFileInfo(newPath).suffix().toLower();
    // A rename can change the type, as from a.txt to a.md, so the suffix is written anew after its
    // row has got the new id.
    statements.ext.Bind(1, newId);
    statements.ext.Bind(2, suffix);
    statements.ext.ExecSql();
    // The members' own paths and ids change when their rows come up in MoveRows; this only keeps
    // them pointing to the archive.
    if (IsArchiveExt(suffix)) {
        statements.parent.Bind(1, newId);
        statements.parent.Bind(2, oldId);
        statements.parent.ExecSql();
    }
    return newId;
}

// ---- Commit, merge, flush ------------------------------------------------------------

void CIndexPrivate::onCommit() {
    // The timers run on the index's event loop, which must not be blocked by a writer on another
    // thread.
    if (!m_pMutex->tryLock()) {
        return;  // busy: the next tick commits
    }
    if (m_nUncommitted != 0) {
        Commit();
    }
    m_pMutex->unlock();
}

void CIndexPrivate::onMerge() {
    if (m_pMutex->tryLock()) {
        // This merge does the work a pending retry was waiting for.
        m_pMergeRetryTimer->stop();
        if (m_nUnmerged > 0) {
            Merge();
        }
        m_pMutex->unlock();
        return;
    }
    // Busy. A large backlog is worth more tries soon, never a blocked thread.
    const int backlog = m_nUnmerged.load();
    // A backlog of 600 waits for the next merge tick, one of 601 starts the retries. Retries
    // already under way keep their own time limit.
    if (backlog <= kMergeBacklog || m_pMergeRetryTimer->isActive()) {
        return;
    }
    m_nMergeWaitLimitMs = backlog > kMergeLongBacklog ? kMergeLongWaitMs : kMergeWaitMs;
    // The limit runs from here, over all the retries together.
    m_mergeWaitClock.start();
    m_pMergeRetryTimer->start();
}

void CIndexPrivate::TryMergeWithin() {
    if (m_pMutex->tryLock()) {
        if (m_nUnmerged > 0) {
            Merge();
        }
        m_pMutex->unlock();
        return;
    }
    // Past the limit the retries end, and the next merge tick starts over with a new limit.
    if (m_mergeWaitClock.elapsed() < m_nMergeWaitLimitMs) {
        m_pMergeRetryTimer->start();
    }
}

void CIndexPrivate::Merge() {
    if (m_nUnmerged == 0) {
        return;
    }
    // With the connection closed nothing can be folded, and the count is kept for later.
    if (m_db.IsOpen()) {
        MergeStatements();
    }
    SX_LOG(QStringLiteral("Merge index %1, cache %2.")
               .arg(m_qstrDrive,
                    formatByteSize(QFileInfo(IndexCacheFilePath(m_qstrIndexFile)).size())));
}

void CIndexPrivate::LogMergeFailure(const CIdxSQLite3Exception& e) {
    SX_LOG(QStringLiteral("Merge of index file %1 failed, exception %2.")
               .arg(m_qstrIndexFile)
               .arg(e.Code()));
    OnDbError(ErrorCode(e.Code()));
}

void CIndexPrivate::MergeStatements() {
    // Has to happen before the statement that begins the merge, because that one also ends the
    // open transaction and the texts belong to its documents.
    WritePendingTexts();
    // Decides below between the merge that gets along with readers and the one that expects to
    // have the index to itself.
    const bool readers = IsProcessRunning(SearchProgramName());
    try {
        m_db.ExecSql(kSqlMergeBegin);
    } catch (const CIdxSQLite3Exception& e) {
        LogMergeFailure(e);
        // Depending on the error the batch is still open and is kept, or it was rolled back and
        // its ids are forgotten.
        RecoverLostTransaction();
        return;
    }
    // The open batch was committed on the way, so the counters move on as in Commit; the fold
    // below then covers these writes too.
    m_nUnmerged += m_nUncommitted;
    m_nUncommitted = 0;
    m_uncommittedAdds.clear();
    try {
        // Columns: blocked, frames in the log, frames folded.
        CIdxSQLite3Query result = m_db.Query(readers ? kSqlMergeWithReaders : kSqlMergeAlone);
        // A result of 0, 120, 120 means that the whole log was folded in. With 0, 120, 80 the
        // count stays above zero, so the next tick merges again.
        if (result.IntValue(0) == 0 && result.IntValue(1) == result.IntValue(2)) {
            m_nUnmerged = 0;  // else readers held frames back: the next merge folds them
        }
    } catch (const CIdxSQLite3Exception& e) {
        LogMergeFailure(e);
    }
    try {
        // Runs after a failed fold as well, so that the writer is ready for the next document
        // either way.
        m_db.ExecSql(kSqlMergeEnd);
    } catch (const CIdxSQLite3Exception& e) {
        LogException(e);  // the next write begins it
    }
}

void CIndexPrivate::FlushLocked(bool sync) {
    if (!m_db.IsOpen()) {
        return;
    }
    // The order matters: the commit moves the batch to the log, the merge folds the log into the
    // database, and the sync at the end covers both. The caller must hold the mutex.
    Commit();
    Merge();
    try {
        m_db.ReleaseMemory();
    } catch (const CIdxSQLite3Exception& e) {
        LogException(e);
    }
    if (sync) {
        SyncToDisk(m_qstrIndexDir);
    }
}

void CIndexPrivate::Flush() {
    // Gives up at once when a writer is busy, since the timers commit and merge later anyway.
    // FlushAndSync waits up to 5 s instead.
    if (!m_pMutex->tryLock()) {
        return;
    }
    FlushLocked(false);
    m_pMutex->unlock();
}

void CIndexPrivate::FlushAndSync() {
    if (!m_pMutex->tryLock(kFlushWaitMs)) {
        return;
    }
    SX_LOG(QStringLiteral("Flush and sync index %1.").arg(m_qstrName));
    FlushLocked(true);
    m_pMutex->unlock();
}
