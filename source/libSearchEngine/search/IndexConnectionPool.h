// Idle read connections of one volume's index for the programming interface's
// tasks, so a request does not pay for opening, keying and configuring a
// connection of its own. A task takes a connection (an idle one, or a new one it
// opens), uses it alone (the connections are opened without SQLite's mutex, so one
// is never used by two threads at once) and gives it back; the pool keeps at most
// capacity idle ones and closes the rest.
//
// A connection stays only while it is still good for the index as it is now: one
// that saw an error is never kept; Drop closes every idle one and makes those in
// use at that moment be closed when given back (the owner calls it on Flush);
// Suspend does the same and keeps nothing until Resume (Close, the merge lease);
// and a connection whose index file was replaced (another inode) is dropped
// when taken.
//
// The pool also tells whether the index changed between two moments: ReadMark
// reads "PRAGMA data_version" on a watch connection of its own (private cache, so
// that it sees every commit made through any other connection, of this process or
// another), with the file's identity and the pool's generation. The watch is
// opened when first needed and closed with the idle connections.
//
// Threads: any; the pool's state is behind its mutex, connections are closed
// outside it. Shared (std::shared_ptr) between the volume and its running tasks,
// so a task that outlives the volume can still give its connection back.
#pragma once

#include <sys/types.h>
#include <QMutex>
#include <QString>
#include <memory>
#include <vector>

class CIdxSQLite3DB;

class CIndexConnectionPool {
public:
    // A connection handed out, with what decides whether it may come back.
    struct Lease {
        std::unique_ptr<CIdxSQLite3DB> db;  // null until the task opens one
        quint64 generation = 0;
        ino_t inode = 0;  // of the index file, read before the connection was opened
        dev_t device = 0;
    };

    // The index's state at one moment. Two equal marks mean that nothing was
    // committed to the index file between the two readings.
    struct Mark {
        quint64 generation = 0;
        ino_t inode = 0;
        dev_t device = 0;
        qint64 dataVersion = 0;
        bool operator==(const Mark& other) const;
        bool operator!=(const Mark& other) const { return !(*this == other); }
    };

    CIndexConnectionPool(const QString& indexFile, int capacity);
    ~CIndexConnectionPool();
    CIndexConnectionPool(const CIndexConnectionPool&) = delete;
    CIndexConnectionPool& operator=(const CIndexConnectionPool&) = delete;

    // An idle connection to the index file as it is now, or a lease whose db is
    // null (the caller opens one with OpenIfNeeded).
    Lease Take();
    // Opens lease's connection when it has none (read-only, shared cache, keyed).
    // Throws what opening throws.
    void OpenIfNeeded(Lease& lease);
    // Gives the connection back: kept when healthy, open, of the current
    // generation and file, the pool not suspended and not full; else closed.
    void Give(Lease lease, bool healthy);
    void Drop();
    void Suspend();
    void Resume();
    int IdleCount();
    // The mark of the index now; false (the failure logged) when none can be read:
    // the pool suspended, the file gone, the watch connection failing.
    bool ReadMark(Mark& mark);

private:
    // Under mutex: moves the idle connections into closing and starts a new
    // generation.
    void TakeAllIdle(std::vector<Lease>& closing);
    // Under mutex: the watch's data version, (re)opening the watch when it reads
    // another file or generation than lease's; the one it replaces goes to closing.
    qint64 WatchDataVersion(const Lease& now, std::vector<Lease>& closing);

    QMutex mutex;
    QString indexFile;
    int capacity;
    bool suspended = true;  // until the owner has loaded the index
    quint64 generation = 0;
    std::vector<Lease> idle;
    Lease watch;  // the connection ReadMark reads on; its db null until needed
};
