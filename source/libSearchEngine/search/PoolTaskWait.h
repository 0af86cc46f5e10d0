// Lets a thread wait for a task of the global thread pool in a nested event loop, so
// the waiting thread (the search program's main thread, serving the programming
// interface) keeps handling events meanwhile.
//
// The task calls Finish once, as its last use of shared data; the waiter runs a local
// QEventLoop until then. Finish never touches a loop that may be gone: it posts a
// queued quit, under the mutex, only while the waiter has its loop registered, and
// the waiter unregisters the loop (under the same mutex) before destroying it; a quit
// still queued for a destroyed loop is dropped with it. A Finish that comes before
// the loop runs is not lost: the waiter sees the flag, or the queued quit is handled
// once the loop starts.
//
// Share the object between the two sides (std::shared_ptr), so the side that lets go
// last frees it. Threads: Wait and StartAndWait on the waiting thread, Finish on the
// task's thread.
#pragma once

#include <QMutex>

class QEventLoop;
class QRunnable;

class CPoolTaskWait {
public:
    CPoolTaskWait() = default;
    CPoolTaskWait(const CPoolTaskWait&) = delete;
    CPoolTaskWait& operator=(const CPoolTaskWait&) = delete;

    // Starts task (auto-deleted) on QThreadPool::globalInstance() with priority 0,
    // then Wait().
    bool StartAndWait(QRunnable* task);
    // Runs a local event loop until Finish was called (returns at once when it was
    // already). True when the task finished: only then may the waiter read what the
    // task wrote before Finish. False when the loop was ended by someone else (the
    // application quitting).
    bool Wait();
    // Marks the task finished and ends the wait.
    void Finish();

private:
    QMutex m_mutex;
    QEventLoop* m_loop = nullptr;  // the waiter's loop while it runs
    bool m_finished = false;
};
