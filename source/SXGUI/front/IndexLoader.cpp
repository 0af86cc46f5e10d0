// The search manager's loading body; see the header.
#include "front/IndexLoader.h"

#include <omp.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QThread>

#include "front/DriveIndexMap.h"
#include "front/LoaderSettings.h"
#include "front/MsgLoop.h"
#include "front/MsgLoopGlobal.h"
#include "front/UiCallBack.h"
#include "log/Logger.h"
#include "rules/IndexRuleMgr.h"
#include "search/Search.h"
#include "search/SearchPrivate.h"
#include "service/CommandWait.h"
#include "service/QtServiceController.h"
#include "service/ServiceName.h"
#include "settings/SettingAccess.h"
#include "store/IndexStat.h"
#include "system/GuiSystemUtil.h"
#include "system/SystemUtil.h"

namespace {

// Under 2 GiB free on the index folder's volume the service stops indexing.
constexpr quint64 kLowDiskBytes = 2147483647ULL;
// The install run ends quickly; a hung one must not hold the loading thread.
constexpr int kInstallWaitMs = 60000;

// The window asks the loading thread to stop when it quits: every wait ends then.
bool Interrupted() {
    return QThread::currentThread()->isInterruptionRequested();
}

}  // namespace

CIndexLoader::CIndexLoader(CDriveIndexMap& drives, ISearchCallBack* owner, const QString& indexDir,
                           CIndexStat& stat, CMsgLoop* msgLoop, IUiCallBack* ui, QThread* home)
    : m_drives(drives),
      m_owner(owner),
      m_indexDir(indexDir),
      m_stat(stat),
      m_pMsgLoop(msgLoop),
      m_pUiCallBack(ui),
      m_home(home),
      m_controller(new QtServiceController(IndexServiceName())) {}

CIndexLoader::~CIndexLoader() = default;

// The controller's socket is this data root's; the process check keeps a service
// that answers but no longer runs from counting.
bool CIndexLoader::IsServiceRunning() const {
    return m_controller->isRunning() && IsProcessRunning(IndexServiceProcessName());
}

bool CIndexLoader::WaitForService(bool running, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    while (IsServiceRunning() != running) {
        if (deadline.hasExpired() || Interrupted()) {
            return false;
        }
        QThread::msleep(qMin(LoadPollMs(), 100));
    }
    return true;
}

void CIndexLoader::ShowStatus(int textId, const QStringList& args) {
    if (m_pUiCallBack != nullptr) {
        m_pUiCallBack->SetStatusbar(UiText{textId, args});
    }
}

void CIndexLoader::ShowMessage(int textId) {
    if (m_pMsgLoop != nullptr) {
        m_pMsgLoop->ShowMsgBox(textId, true);
    }
}

bool CIndexLoader::IndexVolumeFull() const {
    const QStorageInfo volume(QDir(m_indexDir).absolutePath());
    // Compared unsigned: an error (-1) never counts as full.
    if (quint64(volume.bytesAvailable()) > kLowDiskBytes) {
        return false;
    }
    SX_LOG(QString("Drive %1 almost full, index service will stop.").arg(volume.rootPath()));
    emit CSingleton<CMsgLoopGlobal>::Instance()->msgShowMsgBox(kTextDiskAlmostFull,
                                                               {volume.rootPath()});
    return true;
}

void CIndexLoader::StartService() {
    SX_LOG(QString("Try to start index service."));
    m_controller->start();
    if (WaitForService(true, ServiceStartWaitMs())) {
        return;
    }
    // The program's launcher starts the service detached; never with "-e", which
    // asks it to extract one file's text and end.
    SX_LOG(QString("Try to start index process."));
    StartDetached(IndexServiceProgram(), {});
    WaitForService(true, ServiceStartWaitMs());
}

bool CIndexLoader::FirstStart() {
    if (GetTotalFileCount() >= 1) {
        return true;
    }
    if (!m_controller->isInstalled()) {
        SX_LOG(QString("Try to install index service."));
        RunCommand(IndexServiceProgram(), {QStringLiteral("-i")}, kInstallWaitMs);
    }
    if (IndexVolumeFull()) {
        return false;
    }
    if (!IsServiceRunning()) {
        StartService();
    }
    return true;
}

bool CIndexLoader::Load() {
    ReloadSettings();
    if (!FirstStart() || Interrupted()) {
        return false;
    }
    SX_LOG(QString("Load index data."));
    int resets = 0;
    for (;;) {
        WaitForIndexCreation();
        if (Interrupted()) {
            return false;
        }
        const PassResult pass = LoadPass();
        if (pass.loaded || !pass.damaged || !Recover(resets)) {
            return true;
        }
    }
}

bool CIndexLoader::IndexBeingCreated() const {
    const IndexStatBlock* block = m_stat.Block(false);
    ReloadSettings();
    return block->nIndexed == 0 && GetTotalFileCount() == 0;
}

void CIndexLoader::WaitForIndexCreation() {
    if (!m_stat.IsMapped() || !IsServiceRunning() || !IndexBeingCreated()) {
        return;
    }
    SX_LOG(QString("Wait for index creating."));
    ShowStatus(kTextIndexCreating);
    ShowMessage(kTextCreatingIndexMsg);
    const QDeadlineTimer deadline(IndexCreateWaitMs());
    while (IndexBeingCreated() && !deadline.hasExpired() && IsServiceRunning() && !Interrupted()) {
        QThread::msleep(LoadPollMs());
    }
    SX_LOG(QString("Index creating finish."));
}

QList<QSharedPointer<CSearch>> CIndexLoader::Candidates() const {
    QList<QSharedPointer<CSearch>> candidates;
    CIndexRuleMgr* rules = CSingleton<CIndexRuleMgr>::Instance();
    for (const SRuleVolume& volume : CIndexRuleMgr::GetVolumeSource().mountedVolumes()) {
        if (!rules->IsVolumeIndexed(volume.qstrDevice)) {
            continue;
        }
        SX_LOG(QString("Load index for drive %1.").arg(volume.qstrDevice));
        candidates << QSharedPointer<CSearch>(new CSearch(volume.qstrDevice, m_indexDir, m_owner));
    }
    return candidates;
}

// Opens the candidates two at a time; a failed one whose index file exists is
// damage (a missing file is a volume not indexed yet).
CIndexLoader::PassResult CIndexLoader::LoadPass() {
    const QList<QSharedPointer<CSearch>> candidates = Candidates();
    PassResult result;
    const int count = candidates.size();
#pragma omp parallel for num_threads(2) schedule(static)
    for (int i = 0; i < count; ++i) {
        const QSharedPointer<CSearch>& search = candidates[i];
        const bool loaded = search->Load();
        const QString drive = search->GetDrive();
        const bool fileExists = !loaded && QFileInfo::exists(search->GetIndexFile());
#pragma omp critical(sx_load_pass)
        {
            if (loaded) {
                result.loaded = true;
                m_drives.Insert(drive, search);
                SX_LOG(QString("Load drive %1 index successful.").arg(drive));
            } else {
                result.damaged = result.damaged || fileExists;
                SX_LOG(QString("Load drive %1 index failed.").arg(drive));
            }
        }
    }
    // The loading thread ends soon; the loaded indexes' timers must live on. The
    // others are deleted here, on the thread that made them.
    for (const QSharedPointer<CSearch>& search : candidates) {
        if (m_drives.Find(search->GetDrive()) != search) {
            continue;
        }
        search->Private()->moveToThread(m_home);
        search->moveToThread(m_home);
    }
    return result;
}

void CIndexLoader::ReportInvalidInstall() {
    ShowMessage(kTextLoadInvalidInstall);
    SX_LOG(QString("Invalid install, should reinstall Serlix."));
}

// Resets the store and restarts the service; false when loading ends here.
bool CIndexLoader::Recover(int& resets) {
    if (resets >= kMaxIndexResets) {
        ReportInvalidInstall();
        return false;
    }
    ++resets;
    m_controller->stop();
    WaitForService(false, ServiceStopWaitMs());
    SX_LOG(QString("Index data my be ceashed, Serlix will try to rebuild it."));
    ReloadSettingsStore();
    m_controller->start();
    if (!WaitForService(true, ServiceStartWaitMs()) || !QFileInfo::exists(IndexServiceProgram())) {
        ReportInvalidInstall();
        return false;
    }
    return true;
}

void CIndexLoader::Finish() {
    if (Interrupted()) {
        return;
    }
    bool running = IsServiceRunning();
    // The window starts the service when the user agrees; its start is awaited.
    if (!running && m_pMsgLoop != nullptr && m_pMsgLoop->AskForStartSrv()) {
        running = WaitForService(true, ServiceStartWaitMs());
    }
    SX_LOG(QString("Index service is %1running.").arg(running ? "" : "not "));
    const IndexStatBlock* block = m_stat.Block(false);
    if (running && m_stat.IsMapped() && block->nState == IndexStatWorking) {
        ShowStatus(kTextIndexSyncing);
        if (m_pMsgLoop != nullptr) {
            m_pMsgLoop->CloseMsgBox(kTextCreatingIndexMsg);
        }
        ShowMessage(kTextSyncingIndexMsg);
        SX_LOG(QString("Index is syncing."));
        return;
    }
    ShowStatus(kTextIndexReady);
}
