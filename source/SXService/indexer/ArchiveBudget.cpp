// An archive tree's extraction budget and batch window (see ArchiveBudget.h).
#include "indexer/ArchiveBudget.h"

#include <QByteArray>
#include <chrono>

namespace {

// How often a wait for the window looks at the stop flag, which nothing signals.
constexpr std::chrono::milliseconds kStopCheck(100);

qint64 BudgetOverride() {
    // Read at the first call and kept for the life of the process; an unset, malformed or
    // non-positive value gives 0, meaning no override.
    static const qint64 bytes = [] {
        bool ok = false;
        const qint64 value = qgetenv("SX_ARCHIVE_BUDGET_BYTES").toLongLong(&ok);
        return ok && value > 0 ? value : 0;
    }();
    return bytes;
}

}  // namespace

qint64 CArchiveBudget::LimitFor(qint64 freeBytes) {
    if (BudgetOverride() > 0) {
        return BudgetOverride();
    }
    const qint64 share = freeBytes * kFreeSharePercent / 100;
    // With 100 GiB free the share is 10 GiB and the 4 GiB cap wins; with 20 GiB the share of 2 GiB
    // wins; with 1 GiB or less nothing remains above the floor and the limit is 0.
    return qMax<qint64>(0, qMin(qMin(kMaxLimitBytes, share), freeBytes - kFloorBytes));
}

qint64 CArchiveBudget::BatchFor(qint64 limit) {
    return qMax<qint64>(1, qMin(kMaxBatchBytes, limit / 4));
}

CArchiveBudget::CArchiveBudget(qint64 limit) : m_limit(limit), m_batch(BatchFor(limit)) {}

bool CArchiveBudget::Draw(qint64 bytes) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Compared by subtraction because m_drawn + bytes could overflow for a huge size.
    if (bytes > m_limit - m_drawn) {
        return false;
    }
    m_drawn += bytes;
    return true;
}

bool CArchiveBudget::TakeFirstRefusal() {
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool first = !m_refused;
    m_refused = true;
    return first;
}

bool CArchiveBudget::EnterWindow(qint64 bytes, const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The empty-window case lets in a member larger than the whole batch, which would otherwise
    // never fit. With a 64 MiB batch holding 50 MiB, a 20 MiB member waits for 6 MiB to leave, an
    // 80 MiB one until the window is empty.
    const auto fits = [&] { return m_inWindow == 0 || m_inWindow + bytes <= m_batch; };
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWindowWaitLimitMs);
    while (!fits()) {
        const qint64 before = m_inWindow;
        if (stop || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // Releases the mutex while it sleeps, so LeaveWindow can lower the count.
        m_left.wait_for(lock, kStopCheck);
        if (m_inWindow < before) {
            // Documents are being indexed: the wait is not stuck.
            deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(kWindowWaitLimitMs);
        }
    }
    m_inWindow += bytes;
    return true;
}

void CArchiveBudget::LeaveWindow(qint64 bytes) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inWindow -= bytes;
    }
    // Wakes every waiter, since they want different amounts and a single one woken might still not
    // fit.
    m_left.notify_all();
}
