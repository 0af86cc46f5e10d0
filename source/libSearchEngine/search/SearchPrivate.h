// The search program's side of one volume's index database, behind CSearch: the
// main read-only connection, the registry of running search threads (one per
// request id) and the trash of stopped ones, and the merge hand-shake through
// which the index service asks for the file while it merges. It also holds the
// volume's file records (FileRecordCache.h) and the reader of its stored texts
// and snippets (StoredTextReader.h), which CSearch's getters forward to.
//
// Search threads: Search creates one, registers it under the callback's search id
// (stopping a thread already registered there) and starts it. A stopped thread
// moves into the trash, which owns it and destroys it only once it has finished
// (trash timer every 2 to 5 s, and the clean-ups of CancelAll, Close, TryMergeIdx
// and AllSearchesFinished). Stopping never waits.
//
// Merge hand-shake: TryMergeIdx, when no search runs and nothing else holds the
// database, closes the main connection and grants a lease with a deadline;
// FinishMergeIdx (or the first operation after the deadline) opens it again. The
// service replaces a damaged file even when the volume refused, and then calls
// FinishMergeIdx all the same: without a lease it reopens the main connection, so
// the volume reads the new file rather than the removed one. No
// mutex is held across the hand-shake, so a merge that never finishes (the service
// died) costs the volume its searches only until the lease runs out. While the
// lease holds, Load and Flush fail at once, OpenConnection gives null and Search
// reports an empty result.
//
// Locks: dbMutex guards the main connection, the lease and the counts; runningMutex
// guards running; trashMutex guards trash. runningMutex may be held while
// trashMutex is taken, never the opposite; no operation waits for dbMutex while it
// holds either of the others.
//
// Threads: made on the search manager's or the main thread (the trash timer runs
// there); the operations come from the main thread, the search manager's thread,
// programming-interface pool threads and remote-search threads; search threads
// call OpenConnection.
#pragma once

#include <QDeadlineTimer>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVector>
#include <atomic>
#include <memory>

#include "search/FileRecordCache.h"
#include "search/IndexConnectionPool.h"
#include "search/SearchV3HitCache.h"
#include "search/StoredTextReader.h"
#include "store/IdxSQLite3DB.h"

class CSearchThread;
class ISearchCallBack;

class CSearchPrivate : public QObject {
    Q_OBJECT

public:
    CSearchPrivate(const QString& drive, const QString& indexDir, ISearchCallBack* callback);
    ~CSearchPrivate() override;

    bool Load();
    bool Flush();
    void Close();
    void Search(const QString& pattern, const QString& folders, const QString& names,
                const QString& exts, int searchType, bool invert, ISearchCallBack* callback);
    void Cancel(qint64 searchId);
    void CancelAll();
    bool TryMergeIdx();
    bool FinishMergeIdx();

    // A new read-only connection for one worker, owned by the caller; null on any
    // failure and while the index is given up for a merge.
    CIdxSQLite3DB* OpenConnection(bool sharedCache);
    // No search thread of the volume is still running (stopped ones included).
    bool AllSearchesFinished();
    // A registered search thread has not given its last report yet.
    bool AnySearchRunning();
    // Stops every registered thread and moves it into the trash.
    void StopAll();
    // Registers thread under searchId, stopping and trashing the one there before.
    void Register(qint64 searchId, CSearchThread* thread);
    // How long a merge may hold the index before the search program takes it back.
    void SetMergeLease(int milliseconds);
    // Number of stopped threads not destroyed yet.
    int TrashSize();

    // The index's format version (0 when it cannot be read), a document's stored
    // text (its first line removed unless keepFirstLine) and a snippet around the
    // hits of a pattern; see StoredTextReader.h.
    int GetIndexVersion();
    bool GetFileText(const qint64& fileId, QString& text, bool keepFirstLine);
    bool GetSnippet(const qint64& fileId, const QString& pattern, int searchType, QString& snippet);
    // Hit ranges of pattern in document fileId, the matches taken from its row in
    // the index (on a connection of the call's own); text must be its stored
    // content, first line included. See HitOffsets.h.
    bool GetHitOffsets(QMap<int, int>& hits, const qint64& fileId, const QString& pattern,
                       int searchType, const QString& text);

    // The programming interface (SearchPrivateV3.cpp). Each runs its work on other
    // threads and waits for it in a nested event loop on the calling thread, which
    // keeps serving events; any thread that can run an event loop. Patterns use the
    // operator syntax (search type 2); see SearchV3Statements.h for the filters.
    // status, when given, receives 0, or kSearchSyntaxError (SearchCallBack.h) for a
    // pattern that has no valid expression: then nothing is searched (count 0, no
    // rows, snippet unchanged, no fragments), so a caller tells "bad pattern" from
    // "no hits".
    // The number of matching documents; 0 when none match or on a failure.
    int GetSearchResultCountV3(const QString& pattern, const QString& filterDir,
                               const QString& filterExt, const qint64& lastModifyBegin,
                               const qint64& lastModifyEnd, int* status = nullptr);
    // Appends one QStringList (id, mtime, size, path) per document of the page to
    // rows; returns 0.
    int GetSearchResultV3(QVariantList& rows, const QString& pattern, const QString& filterDir,
                          const QString& filterExt, const int& limit, const int& offset,
                          const int& order, const qint64& lastModifyBegin,
                          const qint64& lastModifyEnd, int* status = nullptr);
    // The document's snippet with its matched terms marked (ThreadGetSnippetV3.h);
    // snippet is left unchanged when no snippet statement yields a row.
    void GetSnippetV3(QString& snippet, const qint64& fileId, const QString& pattern,
                      int* status = nullptr);
    // At most maxCount fragments of the document around the hits of pattern
    // (translated with search type mode), in text order (FragmentBuilder.h); none
    // while the index is busy or when it does not hold the document.
    void FragmentSearchV3(QStringList& fragments, const qint64& fileId, const QString& pattern,
                          int mode, int maxCount, int* status = nullptr);

    int fileCount = 0;  // documents when last counted (by Load)
    QMutex dbMutex;
    QString drive;
    QString indexDir;
    QString indexFile;
    QString indexName;
    CIdxSQLite3DB db;                                      // the main connection, closed until Load
    CFileRecordCache fileRecords;                          // filled by Load
    CStoredTextReader storedText{dbMutex, db, indexFile};  // keeps the version once read
    // Idle connections of the programming interface's tasks: kept while the main
    // connection is open, dropped on Flush, Close and the merge lease.
    std::shared_ptr<CIndexConnectionPool> taskConnections;
    // The hit lists of the latest count and page tasks, for the pages that follow.
    std::shared_ptr<CSearchV3HitCache> hitLists;

public slots:
    void onEmptySearchTrash();

private:
    // Under dbMutex: opens the main connection and runs the reader's set-up.
    void OpenMainConnection();
    // Under dbMutex: whether a merge lease holds now; one that has run out is
    // ended here (the main connection opened again).
    bool MergeLeaseHolds();
    void EndMerge();
    // Under dbMutex: reopens the main connection; false (closed) when it cannot.
    bool ReopenMainConnection();
    // Under dbMutex: closes the main connection and starts the lease, unless one
    // holds already.
    bool GrantMergeLease();
    // Under runningMutex: stop thread and move it into the trash.
    void TrashThread(CSearchThread* thread);
    // Waits (bounded) for the stopped threads still running, at destruction.
    void WaitForTrash();

    bool merging = false;  // a merge lease was granted and has not ended
    // The main connection is open and not given up: what Search reads without
    // waiting for dbMutex. Written under dbMutex.
    std::atomic<bool> searchable{false};
    QDeadlineTimer mergeDeadline;
    int mergeLeaseMs;
    QTimer* trashTimer;
    ISearchCallBack* callback;
    QMutex trashMutex;
    QVector<QSharedPointer<CSearchThread>> trash;
    QMutex runningMutex;
    QMap<qint64, CSearchThread*> running;
};
