// Stands in for the index manager's thread of the index service until that
// service exists: a thread running an event loop on which indexes are made, run
// their commit and merge timers, and are destroyed. Tests and the benchmark use
// it; the index service's own manager thread takes its place later.
//
// Threads: constructed and destroyed by its owner's thread; Invoke may be called
// from any thread.
#pragma once

#include <QThread>
#include <functional>

class CIndexHostThread : public QThread {
public:
    // Starts the thread and its event loop.
    CIndexHostThread();
    // Leaves the event loop and waits up to 30 s for the thread to end. Objects
    // made on the thread must have been destroyed there before.
    ~CIndexHostThread() override;

    // Runs fn on the thread (at once when called from it) and waits up to
    // timeoutMs for it to finish; false when it did not finish in time (it still
    // runs later, so fn must own what it uses).
    bool Invoke(const std::function<void()>& fn, int timeoutMs = 30000);

private:
    QObject* m_context;  // lives on the thread; receives the queued calls
};
