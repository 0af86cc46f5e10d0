// Shared budget of unfinished documents (see FrameBudget.h).
#include "FrameBudget.h"

#include <algorithm>

CFrameBudget::CFrameBudget(qint64 limit) : m_limit(limit) {}

bool CFrameBudget::resize(qint64 from, qint64 to) {
    const qint64 total = m_used - from + to;
    // Only growth can be refused: with a limit of 100 and 90 used, going from 10 to 30 would total
    // 110 and fails, while shrinking always goes through.
    if (to > from && total > m_limit) {
        return false;
    }
    m_used = total;
    m_peak = std::max(m_peak, m_used);
    return true;
}

qint64 CFrameBudget::limit() const {
    return m_limit;
}

qint64 CFrameBudget::used() const {
    return m_used;
}

qint64 CFrameBudget::peak() const {
    return m_peak;
}
