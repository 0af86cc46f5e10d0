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

// Major page faults of the calling thread so far; 0 when unknown.
qint64 MajorFaults() {
    QFile file(QStringLiteral("/proc/thread-self/stat"));
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // After the command name in parentheses: state is field 3, majflt field 12.
    const QByteArray stat = file.readAll();
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(9).toLongLong();
}

}  // namespace

Heartbeat::Heartbeat() {
    m_timer.setInterval(kBeatMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    m_clock.start();
    m_lastQueuedNs = RunQueueWaitNs();
    m_lastMajorFaults = MajorFaults();
    m_timer.start();
}

void Heartbeat::Tick() {
    const qint64 now = m_clock.nsecsElapsed();
    const qint64 queued = RunQueueWaitNs();
    const qint64 gapNs = now - m_lastNs;
    const qint64 faults = MajorFaults();
    const qint64 stallNs =
        faults > m_lastMajorFaults ? 0 : gapNs - std::max<qint64>(0, queued - m_lastQueuedNs);
    m_longestGapMs = std::max(m_longestGapMs, gapNs / 1000000);
    m_longestStallMs = std::max(m_longestStallMs, stallNs / 1000000);
    m_lastNs = now;
    m_lastQueuedNs = queued;
    m_lastMajorFaults = faults;
}

}  // namespace sxtest
