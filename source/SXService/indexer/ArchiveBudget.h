// One archive tree's extraction budget: the top-level archive's walk makes it and
// every archive nested below hands it on in its work item, so the whole tree may
// extract (to disk or into memory) at most Limit bytes in all, however deep or
// repetitive it is. A member that does not fit is skipped; the first refusal of a
// tree is reported once (TakeFirstRefusal) so it is logged once.
//
// It also holds the tree's batch window: the bytes of members written to the temp
// folder whose documents are not yet indexed. A member is written only once it fits
// the window beside them (or the window is empty), and its document gives its bytes
// back when it is released, which deletes its file: the temp space the tree uses
// at any time stays within one batch.
//
// Threads: archive pool threads draw and enter; whichever thread releases a
// member's document leaves. All state is behind m_mutex.
#pragma once

#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class CArchiveBudget {
public:
    // A tree never extracts more than this, however much space is free.
    static constexpr qint64 kMaxLimitBytes = qint64(4) << 30;
    // Nor more than this share (in percent) of the free space when it starts, so
    // other programs on the volume keep room to work.
    static constexpr int kFreeSharePercent = 10;
    // Below this much free space nothing is extracted at all.
    static constexpr qint64 kFloorBytes = qint64(1) << 30;
    // The batch window: large enough for a batch of many typical documents, so a
    // walk rarely waits for the indexer, small beside the 1 GiB floor so temp use
    // stays modest while a large archive is indexed.
    static constexpr qint64 kMaxBatchBytes = qint64(64) << 20;
    // A wait for room in the window that sees no document released this long gives
    // up (the indexer is stuck or paused): the walk ends and is tried again later.
    static constexpr int kWindowWaitLimitMs = 600000;

    // The budget of a tree whose temp volume has freeBytes free: min(4 GiB, 10 % of
    // free, free less the floor), or SX_ARCHIVE_BUDGET_BYTES when set (read once).
    static qint64 LimitFor(qint64 freeBytes);
    // The window of a tree with that limit: min(64 MiB, limit / 4), at least 1 byte.
    static qint64 BatchFor(qint64 limit);

    explicit CArchiveBudget(qint64 limit);
    CArchiveBudget(const CArchiveBudget&) = delete;
    CArchiveBudget& operator=(const CArchiveBudget&) = delete;

    qint64 Limit() const { return m_limit; }
    qint64 BatchBytes() const { return m_batch; }

    // Takes bytes from the budget; false, taking nothing, when they do not fit.
    bool Draw(qint64 bytes);
    // True for the first refusal of the tree only.
    bool TakeFirstRefusal();

    // Waits until bytes fit the window (or the window is empty) and adds them;
    // false, adding nothing, once stop is set or no bytes left the window for
    // kWindowWaitLimitMs.
    bool EnterWindow(qint64 bytes, const std::atomic<bool>& stop);
    void LeaveWindow(qint64 bytes);

private:
    const qint64 m_limit;
    const qint64 m_batch;
    std::mutex m_mutex;
    std::condition_variable m_left;
    qint64 m_drawn = 0;     // bytes taken from the budget so far
    qint64 m_inWindow = 0;  // bytes written and not yet released
    bool m_refused = false;
};

using ArchiveBudgetPtr = std::shared_ptr<CArchiveBudget>;
