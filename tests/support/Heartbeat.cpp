// The heartbeat of a thread's event loop (see Heartbeat.h).
#include "Heartbeat.h"

#include <QFile>
#include <algorithm>

namespace sxtest {

namespace {

constexpr int kBeatMs = 16;

// Nanoseconds the calling thread has waited on a run queue; 0 when unknown.
qint64 RunQueueWaitNs() {
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    return file.readAll().split(' ').value(1).trimmed().toLongLong();
}

}  // namespace

Heartbeat::Heartbeat() {
    m_timer.setInterval(kBeatMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    m_clock.start();
    m_lastQueuedNs = RunQueueWaitNs();
    m_timer.start();
}

void Heartbeat::Tick() {
    const qint64 now = m_clock.nsecsElapsed();
    const qint64 queued = RunQueueWaitNs();
    const qint64 gapNs = now - m_lastNs;
    const qint64 stallNs = gapNs - std::max<qint64>(0, queued - m_lastQueuedNs);
    m_longestGapMs = std::max(m_longestGapMs, gapNs / 1000000);
    m_longestStallMs = std::max(m_longestStallMs, stallNs / 1000000);
    m_lastNs = now;
    m_lastQueuedNs = queued;
}

}  // namespace sxtest
