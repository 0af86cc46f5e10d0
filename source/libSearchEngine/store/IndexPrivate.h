// The writer of one volume's index database in the index service: owns its
// long-lived connection, the prepared statements, the counts of uncommitted and
// unmerged writes and the set of file ids known to be in the index, all behind
// one recursive mutex. Opens the index (check, upgrade, or create anew), applies
// the pipeline's document writes, and commits and merges on two timers.
//
// Threads: lives on the thread that constructs it (the index manager's thread),
// whose event loop runs onCommit and onMerge; those only ever try the mutex, so a
// busy index never blocks that thread. The pipeline's workers call the loads and
// writes from any thread: with wait true they block for the mutex, with wait
// false they give up at once when another thread holds it.
//
// Batching: every write runs inside the connection's one open transaction, and a
// failed write undoes only its own document (the rows it had written are deleted
// again; renames and type removals run in a savepoint). Writes without waiting
// are committed in batches (the 301st commits) or by the commit timer; writes
// with waiting are committed before they return. Should SQLite itself abandon
// the open transaction, the ids of its added documents are forgotten, so that
// adding them again writes them.
//
// Texts of added documents: the full-text table writes out its pending terms as
// a new segment whenever a row's id is below the previous row's, and file ids
// are hashes, so rows written as they come cost a segment (and later merging)
// for every other document. So an added document's text waits in memory, and
// the waiting texts are written in the order of their ids: once they hold
// kPendingTextBytes, and before any commit, merge or other write, so every
// other operation sees the index as if each text had been written at once. A
// stray full-text row of the same id (the one way one document's text insert
// fails while the transaction goes on) is looked for first: such a text is
// written at once, so its document's write fails as it always did. A text that
// fails later all the same undoes its document's other rows and forgets its id,
// as an abandoned transaction does.
//
// Repair: an index is created anew only when it is missing, marked damaged, too
// old, or SQLite reports it corrupt (SQLITE_CORRUPT) or unreadable with our key
// (SQLITE_NOTADB). A busy, interrupted or failing disk leaves it alone: the
// operation reports failure and is retried. A rebuild closes every connection
// (the search program's through the merge hand-shake) and deletes the database
// with its log and log index; the log of a kept database is never deleted.
//
// Environment (read once per process, a test seam): SX_INDEX_COMMIT_MS and
// SX_INDEX_MERGE_MS, when above 0, replace the drawn commit and merge intervals;
// SX_SEARCH_PROGRAM_NAME replaces the name of the search program ("sxgui") whose
// running processes keep merges from emptying the log.
#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QRecursiveMutex>
#include <QSet>
#include <QString>
#include <QVector>
#include <atomic>
#include <boost/shared_ptr.hpp>
#include <functional>
#include <memory>

#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Statement.h"
#include "store/IndexFileStat.h"

class CDocFile;
class CIdxSQLite3Exception;
class CIdxSQLite3Query;
class IIndexCallBack;
class QTimer;

class CIndexPrivate : public QObject {
    Q_OBJECT

public:
    // Stores the drive, folder and callback, names the index and starts the
    // commit timer (5 to 15 s) and the merge timer (10 to 30 s). Opens nothing.
    CIndexPrivate(const QString& drive, const QString& indexDir, IIndexCallBack* callback);
    // When opened: commits, merges and closes (failures ignored). A writer that
    // was never opened touches no database.
    ~CIndexPrivate() override;

    const QString& GetDrive() const { return m_qstrDrive; }

    bool Open();
    bool IsPopulated();

    bool LoadFileStats(QHash<qint64, IndexFileStat>& stats);
    bool LoadPaths(QHash<qint64, QString>& paths);
    bool LoadParents(QHash<qint64, qint64>& parents);
    bool LoadRemovedIds(QSet<qint64>& ids);
    bool LoadFileIds(QVector<qint64>& ids);

    bool AddFile(const boost::shared_ptr<CDocFile>& doc, bool wait);
    bool UpdateFile(const boost::shared_ptr<CDocFile>& doc, bool wait);
    bool ReturnFile(const qint64& fileId, bool wait);
    bool RemoveFile(const qint64& fileId, bool wait);
    bool RemoveFileType(const QString& ext);
    bool DeleteFile(const qint64& fileId, bool wait);
    bool RenameFile(const QString& oldPath, const QString& newPath, bool wait);

    void Flush();
    void FlushAndSync();

    // The drawn timer intervals in milliseconds.
    int CommitIntervalMs() const;
    int MergeIntervalMs() const;

signals:
    // Asks for a commit on the writer's own thread (queued to onCommit).
    void msgCommit();

public slots:
    void onMerge();
    void onCommit();

private:
    // The outcome of one step of opening.
    enum class OpenStep { Done, Rebuild, Failed };
    class WriteLock;
    // The rename statements, prepared once per rename.
    struct RenameStatements {
        CIdxSQLite3Statement path;
        CIdxSQLite3Statement textId;
        CIdxSQLite3Statement extId;
        CIdxSQLite3Statement ext;
        CIdxSQLite3Statement parent;
    };

    OpenStep CheckIndex();
    int ReadVersion(CIdxSQLite3DB& db) const;
    OpenStep UpgradeIndex();
    bool CreateIndex();
    OpenStep PrepareIndex();
    bool RebuildNow();
    void PrepareStatements();
    void CloseConnection();

    void LogException(const CIdxSQLite3Exception& e) const;
    void LogWriteFailure(int storedCode);
    void OnDbError(int code);
    void EnsureTransaction();
    void RecoverLostTransaction();
    // Runs one document's statements in the open transaction; 0, or the stored
    // code of the failure. SQLite undoes a failed statement; the caller undoes
    // what the document's earlier statements wrote. (A savepoint per document
    // would do that too, but each one makes the full-text table write out its
    // pending terms, which halves the writing speed.)
    int RunStatements(const std::function<void()>& writes);
    // Runs statements that stand or fall together in a savepoint; 0, or the
    // stored code after the savepoint was undone. For renames and type removals,
    // which commit around themselves anyway.
    int RunInSavepoint(const std::function<void()>& writes);
    void UndoPartialInsert(qint64 fileId, int written);
    // Runs one statement bound to a file id as one write; false after logging a failure.
    bool WriteById(CIdxSQLite3Statement& statement, qint64 fileId);
    // The last resort: rolls back every write since the last commit.
    void DropOpenTransaction();
    void CountWrites(int count);
    void CommitAfterDocument(bool wait, int countBefore);
    void Commit();

    template <class Fill>
    bool RunLoad(const char* sql, const Fill& fill, const std::function<void()>& clear);

    // A document's index content waiting to be written into the full-text table.
    struct PendingText {
        qint64 fileId;
        QString suffix;
        QByteArray content;
        QString path;  // for the log
    };

    // Counts in written the statements that succeeded; the text waits (above).
    void InsertDocument(const CDocFile& doc, int& written);
    bool UpdateDocument(const CDocFile& doc);
    // Writes the waiting texts in the order of their ids.
    void WritePendingTexts();
    void WritePendingText(const PendingText& text);
    void InsertText(const PendingText& text);
    bool HasTextRow(qint64 fileId);
    // Runs statement with content as parameter param; says once when the
    // tokenizer indexed only its first distinct words of the file at path.
    // Returns the statement's changes.
    int ExecIndexContent(CIdxSQLite3Statement& statement, int param, const QByteArray& content,
                         const QString& path);
    QVector<QPair<qint64, qint64>> MoveRows(const QString& oldRoot, const QString& newRoot);
    qint64 MoveRow(RenameStatements& statements, qint64 oldId, const QString& oldPath,
                   const QString& newPath);

    void TryMergeWithin();
    void Merge();
    void MergeStatements();
    void LogMergeFailure(const CIdxSQLite3Exception& e);
    void FlushLocked(bool sync);

    QSet<qint64> m_setFileIds;
    IIndexCallBack* m_pCallBack;
    QTimer* m_pMergeTimer;
    QTimer* m_pCommitTimer;
    QTimer* m_pMergeRetryTimer;      // short retries of a merge that found the index busy
    QElapsedTimer m_mergeWaitClock;  // since the first busy try of the current merge
    int m_nMergeWaitLimitMs = 0;     // how long those retries may go on
    QString m_qstrDrive;
    QString m_qstrIndexDir;
    QString m_qstrIndexFile;
    QString m_qstrName;
    bool m_bOpened = false;
    bool m_bUnavailable = true;
    std::unique_ptr<QRecursiveMutex> m_pMutex;
    CIdxSQLite3DB m_db;
    // Written under the mutex; the merge timer peeks at m_nUnmerged without it to
    // decide whether a busy index is worth waiting for.
    std::atomic<int> m_nUnmerged{0};
    int m_nUncommitted = 0;
    // Ids added since the last commit: forgotten again if SQLite drops the open
    // transaction, so that those documents are added anew rather than lost.
    QVector<qint64> m_uncommittedAdds;
    // Texts of added documents not yet written (see Texts of added documents).
    QVector<PendingText> m_pendingTexts;
    qint64 m_nPendingTextBytes = 0;

    CIdxSQLite3Statement m_stmtInsertExt;
    CIdxSQLite3Statement m_stmtInsertText;
    CIdxSQLite3Statement m_stmtTextExists;
    CIdxSQLite3Statement m_stmtUpdateText;
    CIdxSQLite3Statement m_stmtInsertFile;
    CIdxSQLite3Statement m_stmtUpdateStat;
    CIdxSQLite3Statement m_stmtMarkRemoved;
    CIdxSQLite3Statement m_stmtMarkReturned;
    CIdxSQLite3Statement m_stmtDeleteRows;
};
