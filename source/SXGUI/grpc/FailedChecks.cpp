// Failed library checks per peer address; see the header.
#include "grpc/FailedChecks.h"

#include "log/Logger.h"

namespace {

constexpr int kFailuresToBar = 5;
constexpr std::chrono::seconds kWindow(60);
constexpr std::chrono::seconds kBar(60);

}  // namespace

// Looks up with constFind, so asking about an unknown address adds no record.
bool CFailedChecks::IsBarred(const QString& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto record = m_records.constFind(address);
    return record != m_records.cend() && Clock::now() < record->barredUntil;
}

void CFailedChecks::Fail(const QString& address) {
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    Prune(now);
    Record& record = m_records[address];
    // Reached with an old record when Prune kept it for its bar. With failures from 0 s and the
    // fifth at 50 s, the bar lasts until 110 s; a failure at 70 s starts a new window at count 1,
    // and barredUntil stays.
    if (now - record.windowStart >= kWindow) {
        record.failures = 0;
        record.windowStart = now;
    }
    // Equality, not >=, so a sixth failure in the same window neither extends the bar nor logs
    // again.
    if (++record.failures == kFailuresToBar) {
        record.barredUntil = now + kBar;
        SX_LOG(QString("Remote search: %1 failed library checks from %2; refused for a minute.")
                   .arg(kFailuresToBar)
                   .arg(address));
    }
}

void CFailedChecks::Prune(Clock::time_point now) {
    for (auto it = m_records.begin(); it != m_records.end();) {
        // Both must be over: dropping a record on its window alone would lift a bar that outlasts
        // it.
        const bool over = now - it->windowStart >= kWindow && now >= it->barredUntil;
        if (over) {
            it = m_records.erase(it);
        } else {
            ++it;
        }
    }
}
