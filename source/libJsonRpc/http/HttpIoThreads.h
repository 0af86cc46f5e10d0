// The few threads on which the HTTP server's connections are read, parsed and
// answered, so that the server's own thread only accepts connections and runs the
// services. Each thread runs an event loop and holds one context object; the
// connections given to a thread live as that context's children and die with it.
// Threads start with the first connection; connections are dealt out in turn.
//
// Stop (also the destructor) deletes every context on its own thread, ends the
// loops and waits for each thread at most kHttpIoStopWaitMs: an open connection is
// closed, never waited for.
// Owned and called on the server's thread; the work runs on the I/O threads.
#pragma once

#include <QObject>
#include <QVector>
#include <functional>

class QThread;

class CHttpIoThreads {
public:
    CHttpIoThreads();
    ~CHttpIoThreads();
    CHttpIoThreads(const CHttpIoThreads&) = delete;
    CHttpIoThreads& operator=(const CHttpIoThreads&) = delete;

    // Runs work on the next I/O thread; it gets that thread's context object as the
    // parent for the objects it makes there.
    void Run(std::function<void(QObject* context)> work);

    void Stop();

    int ThreadCount() const { return m_threads.size(); }

private:
    struct IoThread {
        QThread* pThread = nullptr;
        QObject* pContext = nullptr;
    };

    void Start();

    QVector<IoThread> m_threads;
    int m_nNext = 0;
};
