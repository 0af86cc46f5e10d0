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
// FinishMergeIdx (or the first operation after the deadline) opens it again. No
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
#include <QTimer>
#include <QVector>
#include <atomic>

#include "search/FileRecordCache.h"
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

    int fileCount = 0;  // documents when last counted (by Load)
    QMutex dbMutex;
    QString drive;
    QString indexDir;
    QString indexFile;
    QString indexName;
    CIdxSQLite3DB db;                                      // the main connection, closed until Load
    CFileRecordCache fileRecords;                          // filled by Load
    CStoredTextReader storedText{dbMutex, db, indexFile};  // keeps the version once read

public slots:
    void onEmptySearchTrash();

private:
    // Under dbMutex: opens the main connection and runs the reader's set-up.
    void OpenMainConnection();
    // Under dbMutex: whether a merge lease holds now; one that has run out is
    // ended here (the main connection opened again).
    bool MergeLeaseHolds();
    void EndMerge();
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
