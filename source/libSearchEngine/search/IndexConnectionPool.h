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

private:
    // Under mutex: moves the idle connections into closing and starts a new
    // generation.
    void TakeAllIdle(std::vector<Lease>& closing);

    QMutex mutex;
    QString indexFile;
    int capacity;
    bool suspended = true;  // until the owner has loaded the index
    quint64 generation = 0;
    std::vector<Lease> idle;
};
