// The index manager; see IndexMgr.h.
#include "host/IndexMgr.h"

#include <omp.h>
#include <QDeadlineTimer>
#include <QStorageInfo>
#include <QTimer>
#include <algorithm>

#include "host/FileSyncRequest.h"
#include "host/IndexSchedule.h"
#include "host/InstanceLock.h"
#include "host/ServicePeers.h"
#include "indexer/Enumer.h"
#include "indexer/IndexProgress.h"
#include "indexer/Indexer.h"
#include "indexer/Watcher.h"
#include "log/ClientText.h"
#include "log/Logger.h"
#include "rules/IndexRuleMgr.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "store/IndexRenewStatAuto.h"
#include "store/IndexStat.h"
#include "system/SystemUtil.h"

namespace {

// This class's lines carry the name "IndexMgr".
void IndexMgrLog(int line, const QString& message) {
    WriteLog(LOG_ALL, "IndexMgr", line, message);
}

constexpr int kStopNudgeMs = 50;
constexpr int kReadyPollMs = 100;

// Half the cores for OpenMP teams, at least 2 and at most 12.
int OmpThreadCount(int cores) {
    return std::max(2, std::min(12, cores * 50 / 100));
}

}  // namespace

std::function<QDateTime()> CIndexMgr::s_clock;
// A full sync's file-stat pass waits this long, so the enumeration it restarted
// gets going first.
int CIndexMgr::s_nDeferredSyncMs = 8000;

CIndexMgr::CIndexMgr(QObject* parent)
    : QThread(parent), m_pProgress(CIndexProgress::Instance()), m_pScheduleTimer(new QTimer(this)) {
    omp_set_dynamic(1);
    omp_set_num_threads(OmpThreadCount(GetCoreCount()));
}

CIndexMgr::~CIndexMgr() {
    Stop();
    if (m_bLockTaken) {
        CInstanceLock::Release();
    }
}

bool CIndexMgr::Start() {
    IndexMgrLog(__LINE__, QStringLiteral("IndexMgr Start"));
    if (m_bStarted || m_bStop) {
        return m_bStarted && !m_bStop;
    }
    const bool heldBefore = CInstanceLock::IsHeld();
    if (!CInstanceLock::Acquire()) {
        IndexMgrLog(__LINE__,
                    QStringLiteral("Serlix indexer cannot run multiple instances per user."));
        return false;
    }
    m_bLockTaken = !heldBefore;
    m_bStarted = true;
    // Only the lock holder may touch the status block the search program reads.
    LogVolumes();
    ResetStatusBlock();
    LoadSchedule();
    m_worker.Start();
    start(QThread::IdlePriority);
    return true;
}

void CIndexMgr::LogVolumes() {
    for (const QStorageInfo& volume : GetMountedVolumes()) {
        IndexMgrLog(__LINE__, QStringLiteral("Volume %1 (%2), root %3, device %4.")
                                  .arg(volume.name(), volume.displayName(), volume.rootPath(),
                                       QString::fromLocal8Bit(volume.device())));
    }
    const int cores = GetCoreCount();
    IndexMgrLog(__LINE__,
                QStringLiteral("Logic cores %1, %2.").arg(cores).arg(OmpThreadCount(cores)));
}

void CIndexMgr::ResetStatusBlock() {
    CIndexStat stat(IndexStatKindIndex);
    stat.Block(true)->nState = IndexStatWorking;
}

void CIndexMgr::run() {
    if (!RunStep([this] { CreateComponents(); }) ||
        !RunStep([this] { m_pIndexer.load()->LoadIndexes(); }) ||
        !RunStep([this] { m_pIndexer.load()->Start(); }) ||
        !RunStep([this] { m_pEnumer.load()->Start(); }) ||
        !RunStep([this] { m_pWatcher.load()->Start(); }) || !RunStep([this] { MarkReady(); })) {
        return;
    }
    // The indexer and its indexes belong to this thread: their timers fire here.
    exec();
    m_bReady = false;
}

// Stop takes the step mutex before it stops the components, so no step starts a
// component after it was stopped.
bool CIndexMgr::RunStep(const std::function<void()>& step) {
    QMutexLocker lock(&m_stepMutex);
    if (m_bStop) {
        return false;
    }
    step();
    return !m_bStop;
}

void CIndexMgr::CreateComponents() {
    auto* indexer = new CIndexer();
    indexer->SetPeers(MakeServicePeers());
    auto* enumer = new CEnumer(indexer);
    auto* watcher = new CWatcher(indexer);
    watcher->SetFolderSync([this](const QString& folder) { SyncIndexByPath(folder); });
    watcher->SetJobPoster(
        [this](std::function<void()> job) { return m_worker.Post(std::move(job)); });
    m_pIndexer = indexer;
    m_pEnumer = enumer;
    m_pWatcher = watcher;
}

void CIndexMgr::Stop() {
    if (m_bStop.exchange(true)) {
        return;
    }
    IndexMgrLog(__LINE__, QStringLiteral("IndexMgr stop."));
    m_bReady = false;
    {
        QMutexLocker lock(&m_waitMutex);
        m_stopWait.wakeAll();
    }
    ++m_nScheduleRound;  // pending retries of the schedule lapse
    {
        // A full sync in its reload phase finishes it first; later ones see the flag.
        QMutexLocker sync(&m_syncMutex);
        StopComponents();
    }
    exit(0);
    wait();
    m_worker.Stop();
    m_syncThreads.Join([this] {
        if (CIndexer* indexer = m_pIndexer.load()) {
            indexer->CancelSync();
        }
    });
}

void CIndexMgr::StopComponents() {
    // The indexer's start ends with a file-stat sync, which a cancel cuts short; the
    // sync clears the cancel when it begins, so it is repeated while waiting.
    while (!m_stepMutex.tryLock(kStopNudgeMs)) {
        if (CIndexer* indexer = m_pIndexer.load()) {
            indexer->CancelSync();
        }
    }
    if (CWatcher* watcher = m_pWatcher.load()) {
        watcher->Stop();
    }
    if (CIndexer* indexer = m_pIndexer.load()) {
        indexer->Stop();
    }
    if (CEnumer* enumer = m_pEnumer.load()) {
        enumer->Stop();
    }
    m_stepMutex.unlock();
}

bool CIndexMgr::IsReady() const {
    return m_bReady;
}

void CIndexMgr::MarkReady() {
    QMutexLocker lock(&m_waitMutex);
    m_bReady = true;
    m_stopWait.wakeAll();
}

// Request thread: a request made while the pipeline starts waits until it runs.
bool CIndexMgr::AwaitReady() {
    QMutexLocker lock(&m_waitMutex);
    while (!m_bReady && !m_bStop && !isFinished()) {
        m_stopWait.wait(&m_waitMutex, kReadyPollMs);
    }
    return m_bReady;
}

// Requests are refused only before the start and from the stop on.
bool CIndexMgr::TakesRequests() const {
    if (m_bStarted && !m_bStop) {
        return true;
    }
    IndexMgrLog(__LINE__, QStringLiteral("IndexMgr is not running, sync refused."));
    return false;
}

void CIndexMgr::SyncSchedule() {
    IndexMgrLog(__LINE__, QStringLiteral("IndexMgr sync schedule."));
    LoadSchedule();
}

void CIndexMgr::LoadSchedule() {
    ReloadSettings();
    QString value;
    if (!GetSettingValue(kSettingIndexSchedule, value)) {
        return;
    }
    m_pScheduleTimer->stop();
    m_pScheduleTimer->disconnect();
    ArmSchedule(value);
}

void CIndexMgr::ArmSchedule(const QString& value) {
    const IndexSchedule schedule = ParseIndexSchedule(value);
    if (schedule.kind == IndexSchedule::Daily) {
        if (schedule.time != m_scheduledTime) {
            m_lastScheduledRun = QDate();
        }
        m_scheduledTime = schedule.time;
        connect(m_pScheduleTimer, &QTimer::timeout, this, &CIndexMgr::syncScheduleIndex);
        m_pScheduleTimer->start(ScheduleTickMs());
        IndexMgrLog(__LINE__, QStringLiteral("Auto index at every day %1.").arg(value));
        return;
    }
    if (schedule.kind == IndexSchedule::Hourly) {
        connect(m_pScheduleTimer, &QTimer::timeout, this, [this] { StartSyncThread(nullptr); });
        if (schedule.periodMs > 0) {
            m_pScheduleTimer->start(schedule.periodMs);
        }
        IndexMgrLog(__LINE__, QStringLiteral("Auto index at every %1 hour(s).").arg(value));
        return;
    }
    IndexMgrLog(__LINE__, QStringLiteral("Auto index is disabled."));
}

void CIndexMgr::syncScheduleIndex() {
    const QDateTime now = Now();
    const QTime time = now.time();
    if (!m_scheduledTime.isValid() || time.hour() != m_scheduledTime.hour() ||
        time.minute() != m_scheduledTime.minute()) {
        return;
    }
    // The scheduled minute gets one tick or two; the day's sync runs once.
    if (m_lastScheduledRun == now.date()) {
        return;
    }
    m_lastScheduledRun = now.date();
    IndexMgrLog(__LINE__, QStringLiteral("Schedule to sync index."));
    m_nScheduleRefusals = 0;
    RunScheduledSync(++m_nScheduleRound);
}

void CIndexMgr::RunScheduledSync(int round) {
    StartSyncThread([this, round](bool ok) { OnScheduledSyncDone(round, ok); });
}

// Main thread. A refused sync is tried again after a pause, on a timer: at most
// kScheduleAttempts tries in all.
void CIndexMgr::OnScheduledSyncDone(int round, bool ok) {
    if (ok || round != m_nScheduleRound || m_bStop) {
        return;
    }
    ++m_nScheduleRefusals;
    IndexMgrLog(__LINE__,
                QStringLiteral("Schedule to sync index, retry %1.").arg(m_nScheduleRefusals));
    if (m_nScheduleRefusals >= kScheduleAttempts) {
        return;
    }
    QTimer::singleShot(ScheduleRetryPauseMs(), this, [this, round] {
        if (round == m_nScheduleRound && !m_bStop) {
            RunScheduledSync(round);
        }
    });
}

void CIndexMgr::SyncIndexAsync() {
    IndexMgrLog(__LINE__, QStringLiteral("IndexMgr sync index."));
    StartSyncThread(nullptr);
}

void CIndexMgr::StartSyncThread(std::function<void(bool)> done) {
    m_syncThreads.Start([this, done = std::move(done)] {
        const bool ok = syncIndex();
        if (done) {
            QMetaObject::invokeMethod(
                this, [done, ok] { done(ok); }, Qt::QueuedConnection);
        }
    });
}

bool CIndexMgr::syncIndex() {
    if (!IsReady()) {
        IndexMgrLog(__LINE__, QStringLiteral("IndexMgr is not running, sync refused."));
        return false;
    }
    QString forceText = QStringLiteral("0");
    GetSettingValue(kSettingForceRescan, forceText);
    const int force = forceText.toInt();  // not a number: 0
    if (force == 0 && !m_pProgress->IsFinished()) {
        IndexMgrLog(__LINE__, QStringLiteral("Indexing engine is busy."));
        return false;
    }
    // The status block shows a renew while the configuration is reloaded; it ends
    // after the sync mutex is released.
    CIndexRenewStatAuto renew;
    IndexMgrLog(__LINE__, QStringLiteral("IndexMgr sync index rule."));
    QMutexLocker lock(&m_syncMutex);
    if (!IsReady()) {
        return false;
    }
    CIndexer* indexer = m_pIndexer.load();
    indexer->CancelSync();
    ReloadSettings();
    CIndexRuleMgr::Instance()->Reload();
    indexer->ReloadCfg();
    m_pEnumer.load()->ReloadCfg(force != 0 ? 1 : 0);
    m_pWatcher.load()->ReloadCfg();
    StartDeferredFileStatSync();
    return true;
}

void CIndexMgr::StartDeferredFileStatSync() {
    m_syncThreads.Start([this] {
        if (WaitForStop(s_nDeferredSyncMs)) {
            return;
        }
        m_pIndexer.load()->SyncFileStat(true, QString());
    });
}

bool CIndexMgr::WaitForStop(int ms) {
    QMutexLocker lock(&m_waitMutex);
    const QDeadlineTimer deadline(ms);
    while (!m_bStop) {
        if (!m_stopWait.wait(&m_waitMutex, deadline)) {
            break;
        }
    }
    return m_bStop;
}

void CIndexMgr::SyncIndexByPath(const QString& qstrFolder) {
    IndexMgrLog(
        __LINE__,
        QStringLiteral("IndexMgr sync index by path %1.").arg(ClientTextForLog(qstrFolder)));
    if (!TakesRequests()) {
        return;
    }
    // The rules judge the folder where it really is, and walks list no links, so
    // every path below a canonical folder is canonical too.
    const QString folder = CanonicalRequestPath(qstrFolder);
    if (folder.isEmpty()) {
        IndexMgrLog(__LINE__, QStringLiteral("Path %1 cannot be resolved, skipped.")
                                  .arg(ClientTextForLog(qstrFolder)));
        return;
    }
    // Shown as a renew from now on: a pass that ends before this walk has begun
    // must not read as the end of this request.
    auto pending = std::make_shared<CIndexRenewStatAuto>();
    m_worker.Post([this, folder, pending] {
        if (!AwaitReady()) {
            return;
        }
        CIndexRuleMgr::Instance()->Reload();
        m_pEnumer.load()->StartByPath(folder, pending);
    });
}

void CIndexMgr::SyncIndexByFiles(const QStringList& qslFiles) {
    if (!TakesRequests()) {
        return;
    }
    m_worker.Post([this, qslFiles] {
        if (!AwaitReady()) {
            return;
        }
        for (const QString& path : qslFiles) {
            if (!IsReady()) {
                return;
            }
            SyncFile(path);
        }
    });
}

// Request worker: may wait for room in the indexer's queues.
void CIndexMgr::SyncFile(const QString& path) {
    FileSearchEntry entry;
    switch (DecideFileSync(path, entry)) {
        case FileSyncAction::Remove:
            m_pIndexer.load()->RemoveFile(entry.path, true);
            break;
        case FileSyncAction::HandOn:
            m_pEnumer.load()->OnFile(entry, true);
            break;
        case FileSyncAction::Skip:
            break;
    }
    IndexMgrLog(
        __LINE__,
        QStringLiteral("IndexMgr and/update files by path %1.").arg(ClientTextForLog(path)));
}

bool CIndexMgr::IsIndexDrive(const QString& qstrDrive) {
    if (!IsReady()) {
        return false;
    }
    return m_pIndexer.load()->GetDrives().contains(qstrDrive, Qt::CaseSensitive);
}

QDateTime CIndexMgr::Now() const {
    return s_clock ? s_clock() : QDateTime::currentDateTime();
}
