// A 16 ms timer on the calling thread that measures how long that thread's event
// loop goes without serving events, for the tests that a window never blocks.
// A gap is the wall time between two ticks; its stall is the gap less the time
// the thread waited for a processor meanwhile (the run-queue delay of
// /proc/thread-self/schedstat), so a busy machine that keeps the thread from
// running does not pass for a thread that blocks. A gap in which the thread
// waited for its own pages from disk (major faults, as when a freshly built
// program first runs a code path) is no stall either. Where the kernel keeps no
// such counts the stall is the whole gap. Lives on the thread it measures.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

namespace sxtest {

class Heartbeat {
public:
    Heartbeat();

    qint64 LongestGapMs() const { return m_longestGapMs; }
    qint64 LongestStallMs() const { return m_longestStallMs; }

private:
    void Tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_lastQueuedNs = 0;
    qint64 m_lastMajorFaults = 0;
    qint64 m_longestGapMs = 0;
    qint64 m_longestStallMs = 0;
};

}  // namespace sxtest
