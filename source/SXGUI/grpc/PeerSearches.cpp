// Remote searches per peer; see the header.
#include "grpc/PeerSearches.h"

#include <atomic>

// The counter is raised before it is negated, so ids run -1, -2 and so on, never 0, and are shared
// by all instances.
qint64 CPeerSearches::NextSearchId() {
    static std::atomic<qint64> s_next{0};
    return -(++s_next);
}

CPeerSearches::Callback CPeerSearches::Replace(const QString& address, qint64 searchId,
                                               const Callback& callback) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Creates a null entry for a new key, so the returned previous is null when nothing was
    // replaced.
    Callback& slot = m_searches[qMakePair(address, searchId)];
    Callback previous = slot;
    slot = callback;
    return previous;
}

void CPeerSearches::Remove(const QString& address, qint64 searchId, const Callback& callback) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto key = qMakePair(address, searchId);
    const auto found = m_searches.constFind(key);
    // If B has replaced A under the same key, A's late Remove must leave B in place.
    if (found != m_searches.cend() && *found == callback) {
        m_searches.remove(key);
    }
}

CPeerSearches::Callback CPeerSearches::Take(const QString& address, qint64 searchId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_searches.take(qMakePair(address, searchId));
}
