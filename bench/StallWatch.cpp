// The heartbeat of the user-interface thread; see the header.
#include "StallWatch.h"

#include <algorithm>

namespace {
// A frame at 60 Hz: a gap longer than this is visible.
constexpr int kBeatMs = 16;
}  // namespace

CStallWatch::CStallWatch() {
    m_timer.setInterval(kBeatMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { Beat(); });
}

void CStallWatch::Start() {
    m_clock.start();
    m_lastNs = 0;
    m_longestNs = 0;
    m_timer.start();
}

void CStallWatch::Beat() {
    const qint64 now = m_clock.nsecsElapsed();
    m_longestNs = std::max(m_longestNs, now - m_lastNs);
    m_lastNs = now;
}

double CStallWatch::LongestGapMs() const {
    const qint64 open = m_clock.nsecsElapsed() - m_lastNs;
    return std::max(m_longestNs, open) / 1e6;
}
