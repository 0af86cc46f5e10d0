// Raises a busy counter for the life of a scope, so the indexer's idle check sees
// work that a worker has taken but not finished. Any thread; the counter is atomic.
#pragma once

#include <QtGlobal>
#include <atomic>

class CBusyScope {
public:
    explicit CBusyScope(std::atomic<qint32>& counter) : m_counter(counter) { ++m_counter; }
    ~CBusyScope() { --m_counter; }
    CBusyScope(const CBusyScope&) = delete;
    CBusyScope& operator=(const CBusyScope&) = delete;

private:
    std::atomic<qint32>& m_counter;
};
