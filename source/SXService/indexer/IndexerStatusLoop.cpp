// The indexer's status loop: every pass (2 s) it publishes the indexer's counters
// in the index status block and, while working, the progress in per cent and the
// bytes still to parse; when every queue is drained, nothing is in progress and no
// renew runs, it marks the index done, makes the indexes durable and logs how long
// the pass took. Runs on the indexer's status thread until it is interrupted.
// The memory flush and the disk guard come with the full status loop.
//
// Status block words written: nState (2 working, 4 done), nSubmitted, nIndexed,
// nPercent, nRemain; read: nRenewState (4 = no renew running), nRenewCount.
#include <QtGlobal>
#include <boost/thread/thread.hpp>

#include "indexer/IndexProgress.h"
#include "indexer/Indexer.h"
#include "log/Logger.h"
#include "store/IndexStat.h"

namespace {

// The pass interval; SX_INDEXER_STATUS_MS overrides it (read once).
int StatusIntervalMs() {
    static const int interval = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("SX_INDEXER_STATUS_MS", &ok);
        return ok && value > 0 ? value : 2000;
    }();
    return interval;
}

}  // namespace

void CIndexer::StatusLoop() {
    {
        CIndexStat stat(IndexStatKindIndex);
        stat.Block()->nState = IndexStatWorking;
    }
    int previousState = IndexStatWorking;
    time_t startTime = time(nullptr);
    qint32 renewCountSeen = 0;
    try {
        for (;;) {
            boost::this_thread::sleep_for(boost::chrono::milliseconds(StatusIntervalMs()));
            if (!m_bStop) {
                StatusPass(previousState, startTime, renewCountSeen);
            }
        }
    } catch (const boost::thread_interrupted&) {
        // Stop interrupts the thread: the loop ends.
    }
}

void CIndexer::StatusPass(int& previousState, time_t& startTime, qint32& renewCountSeen) {
    CIndexStat stat(IndexStatKindIndex);
    IndexStatBlock* block = stat.Block();
    block->nSubmitted = m_nSubmitted;
    block->nIndexed = m_nIndexed;
    CIndexProgress* progress = CIndexProgress::Instance();
    if (!IsIdle() || block->nRenewState != IndexStatDone) {
        block->nState = IndexStatWorking;
        block->nPercent = progress->GetPercent();
        block->nRemain = progress->GetDataSizeRemain();
        if (previousState == IndexStatDone) {
            startTime = time(nullptr);
        }
        previousState = IndexStatWorking;
        return;
    }
    if (previousState == IndexStatDone) {
        if (block->nRenewCount != renewCountSeen) {
            // A renew started and ended while the indexer stayed idle.
            FlushIndexes();
            progress->Finish();
            renewCountSeen = block->nRenewCount;
        }
        return;
    }
    block->nState = IndexStatDone;
    block->nPercent = 100;
    block->nRemain = 0;
    FlushAndSyncIndexes();
    progress->LogProgress(true);
    progress->Finish();
    const time_t elapsed = time(nullptr) - startTime;
    if (startTime != 0 && elapsed > 0) {
        SX_LOG(QStringLiteral("Index all done in %1(s), enjoy.").arg(qint64(elapsed)));
    } else {
        SX_LOG(QStringLiteral("Index all done, enjoy."));
    }
    renewCountSeen = block->nRenewCount;
    previousState = IndexStatDone;
    startTime = 0;
}
