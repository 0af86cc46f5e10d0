// The indexer's status loop: every pass (2 s) it publishes the indexer's counters
// in the index status block and, while working, the progress in per cent and the
// bytes still to parse; when every queue is drained, nothing is in progress and no
// renew runs, it marks the index done, makes the indexes durable and logs how long
// the working phase took. While working it also flushes the indexes when this
// process holds too much memory, and stops the whole service when the index
// folder's volume runs out of space (the disk guard). Before each pass it checks
// that the service's own files (data root, instance lock, sockets) are still the
// ones it started with, and stops the service when one is gone. Runs on the
// indexer's status thread until Stop interrupts it.
//
// Status block words written: nState (2 working, 4 done), nSubmitted, nIndexed,
// nPercent, nRemain, nRulesMissing; read: nRenewState (4 = no renew running),
// nRenewCount.
#include <QStorageInfo>
#include <QtGlobal>
#include <boost/thread/thread.hpp>

#include "indexer/IndexProgress.h"
#include "indexer/Indexer.h"
#include "indexer/IndexerProbes.h"
#include "log/Logger.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "store/IndexStat.h"
#include "system/MemoryProbe.h"

namespace {

// This stage's lines carry the name "Indexer".
void IndexerLog(int line, const QString& message) {
    WriteLog(LOG_ALL, "Indexer", line, message);
}

// Resident memory above which a working pass flushes the indexes' caches.
constexpr qint64 kWorkingMemoryLimit = 1073741824;  // 1 GiB
// Resident memory above which a done pass gives memory back.
constexpr qint64 kDoneMemoryLimit = 33554432;  // 32 MiB
// Below this much free space on the index folder's volume the service stops, so
// the index databases stay usable.
constexpr quint64 kDiskLimit = 2147483648ULL;  // 2 GiB
// The search program's text "drive almost full", filled with the volume's root.
constexpr int kDiskFullTextId = 1473;

// The pass interval; SX_INDEXER_STATUS_MS overrides it (read once).
int StatusIntervalMs() {
    static const int interval = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("SX_INDEXER_STATUS_MS", &ok);
        return ok && value > 0 ? value : 2000;
    }();
    return interval;
}

// The disk guard's limit; SX_INDEXER_DISK_LIMIT overrides it (read once), so that
// the guard can be tripped on a disk with room.
quint64 DiskLimit() {
    static const quint64 limit = [] {
        bool ok = false;
        const qulonglong value = qEnvironmentVariable("SX_INDEXER_DISK_LIMIT").toULongLong(&ok);
        return ok ? quint64(value) : kDiskLimit;
    }();
    return limit;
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
            // Once the service is asked to stop, passes change nothing either.
            if (!m_bStop && !m_bServiceStopAsked && OwnFilesInPlace()) {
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
    block->nRulesMissing = AreIndexRulesMissing() ? 1 : 0;
    if (IsIdle() && block->nRenewState == IndexStatDone) {
        DonePass(*block, previousState, startTime, renewCountSeen);
    } else {
        WorkingPass(*block, previousState, startTime);
    }
}

void CIndexer::WorkingPass(IndexStatBlock& block, int& previousState, time_t& startTime) {
    CIndexProgress* progress = CIndexProgress::Instance();
    block.nState = IndexStatWorking;
    block.nPercent = progress->GetPercent();
    block.nRemain = progress->GetDataSizeRemain();
    if (previousState == IndexStatDone) {
        startTime = time(nullptr);  // a new working phase begins
    }
    if (GetResidentMemory() >= kWorkingMemoryLimit) {
        FlushIndexes();
        if (GetResidentMemory() >= kWorkingMemoryLimit) {
            ReleaseFreeMemory();
        }
    }
    previousState = IndexStatWorking;
    GuardDisk();
}

// Logs, tells the search program, makes the indexes durable and asks the service
// to stop.
void CIndexer::GuardDisk() {
    const quint64 available = static_cast<quint64>(GetAvailableBytes(m_qstrIndexDir));
    if (available >= DiskLimit()) {
        return;  // also an unknown figure (-1)
    }
    const QString root = QStorageInfo(m_qstrIndexDir).rootPath();
    IndexerLog(__LINE__,
               QStringLiteral("Drive %1 almost full, index service will stop.").arg(root));
    std::unique_ptr<ISearchProgramClient> client =
        m_peers.makeSearchProgramClient ? m_peers.makeSearchProgramClient() : nullptr;
    if (client && client->Connect()) {
        client->ShowMessageBox(kDiskFullTextId, QStringList{root});
    }
    FlushAndSyncIndexes();
    AskServiceToStop();
}

// A removed data root leaves the service indexing into unlinked files that no
// program reaches; a removed lock or socket lets a second service start beside
// this one. Either way this service stops.
bool CIndexer::OwnFilesInPlace() {
    const QString gone = m_peers.findGoneFile ? m_peers.findGoneFile() : QString();
    if (gone.isEmpty()) {
        return true;
    }
    IndexerLog(__LINE__, QStringLiteral("%1 is gone, index service will stop.").arg(gone));
    AskServiceToStop();
    return false;
}

// The stop runs on the service's main thread and stops this indexer, which ends
// the loop; nothing here waits for it.
void CIndexer::AskServiceToStop() {
    m_bServiceStopAsked = true;
    if (m_peers.stopService) {
        m_peers.stopService();
    }
}

void CIndexer::DonePass(IndexStatBlock& block, int& previousState, time_t& startTime,
                        qint32& renewCountSeen) {
    CIndexProgress* progress = CIndexProgress::Instance();
    if (previousState == IndexStatDone) {
        if (block.nRenewCount != renewCountSeen) {
            // A renew started and ended while the indexer stayed idle.
            FlushIndexes();
            if (GetResidentMemory() >= kDoneMemoryLimit) {
                ReleaseFreeMemory();
            }
            progress->Finish();
            renewCountSeen = block.nRenewCount;
        }
        return;
    }
    FlushAndSyncIndexes();
    ReleaseFreeMemory();
    if (!SetSettingValue(QString::fromLatin1(kSettingForceRescan), QStringLiteral("0"))) {
        IndexerLog(__LINE__, QStringLiteral("Could not reset the forced rescan."));
    }
    progress->LogProgress(true);
    progress->Finish();
    // Said done only now: a reader of the block then finds the progress finished
    // and the indexes durable.
    block.nState = IndexStatDone;
    block.nPercent = 100;
    block.nRemain = 0;
    const time_t elapsed = time(nullptr) - startTime;
    if (startTime != 0 && elapsed > 0) {
        IndexerLog(__LINE__,
                   QStringLiteral("Index all done in %1(s), enjoy.").arg(qint64(elapsed)));
    } else {
        IndexerLog(__LINE__, QStringLiteral("Index all done, enjoy."));
    }
    renewCountSeen = block.nRenewCount;
    previousState = IndexStatDone;
    startTime = 0;
}
