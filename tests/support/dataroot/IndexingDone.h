// The wait until the index service has done what one sync asked for: the renew
// generation of the index status block (see store/IndexStat.h) has risen above its
// value before the sync, and the service answers a progress of 100. The caller's
// thread runs its event loop while it waits; the status block is this process's
// (SX_INDEX_STAT_NAME), which the service must share.
#pragma once

#include <functional>

// Reads the renew generation, calls sync (false: the sync was refused, no wait),
// then polls until the generation has risen and progress() answers 100, at most
// timeoutMs, and no longer than stop (when given) answers false. True when both
// held in time.
bool SyncAndWaitUntilIndexed(const std::function<bool()>& sync,
                             const std::function<int()>& progress, int timeoutMs,
                             const std::function<bool()>& stop = {});

// The renew generation the status block holds now.
int RenewGeneration();
