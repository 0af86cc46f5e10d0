// The index service object (see IndexService.h).
#include "host/IndexService.h"

#include <QString>
#include <cstdlib>
#include <cstring>

#include "DocFile.h"
#include "ExtractorProcesses.h"
#include "analytics/GAnalytics.h"
#include "client/LocalServiceNames.h"
#include "core/AppPath.h"
#include "host/IndexMgr.h"
#include "host/InstanceLock.h"
#include "host/RpcServer.h"
#include "host/ServiceFootprint.h"
#include "host/ServiceRestart.h"
#include "log/Logger.h"
#include "service/ServiceName.h"
#include "settings/SettingAccess.h"

namespace {

// This class's lines carry the name "IndexService".
void ServiceLog(int line, const QString& message) {
    WriteLog(LOG_ALL, "IndexService", line, message);
}

constexpr char kDisplayName[] = "Serlix Index Service";
constexpr char kDescription[] =
    "Serlix index service: enumerates, watches and indexes the contents of supported files "
    "for quick searching.";
// Accepts "terminate", refuses "pause" and "resume".
constexpr int kServiceFlags = 4;
constexpr char kEventName[] = "index_service";

// Extracts the file's text the way indexing does (OCR fallback for PDFs on); the
// only output is what the extraction logs.
[[noreturn]] void ExtractAndExit(int argc, char** argv) {
    {
        CDocFile file(argc > 2 ? QString::fromUtf8(argv[2]) : QString());
        file.ExtractText(true);
    }
    ReleaseSettings();
    std::exit(0);
}

}  // namespace

CIndexService::CIndexService(QCoreApplication* app, int argc, char** argv)
    : QtService<QCoreApplication>(argc, argv, IndexServiceName()), m_pApp(app) {
    setServiceFlags(kServiceFlags);
    setStartupType(0);
    setServiceDisplayName(QLatin1String(kDisplayName));
    setServiceDescription(QLatin1String(kDescription));
    if (IsExtractCommand(argc, argv)) {
        ExtractAndExit(argc, argv);
    }
}

CIndexService::~CIndexService() {
    ReleaseSettings();
}

bool CIndexService::IsExtractCommand(int argc, char** argv) {
    return argc > 1 && std::strcmp(argv[1], "-e") == 0;
}

void CIndexService::SetRpcServer(CRpcServer* server) {
    m_pRpcServer = server;
}

bool CIndexService::acquireInstance() {
    if (!CInstanceLock::Acquire()) {
        ServiceLog(__LINE__,
                   QStringLiteral("Serlix indexer cannot run multiple instances per user."));
        return false;
    }
    // A failure is logged there; the service runs without its JSON-RPC service.
    if (m_pRpcServer != nullptr) {
        m_pRpcServer->Start();
    }
    return true;
}

void CIndexService::start() {
    CServiceFootprint::Record(OwnFiles());
    if (!CIndexMgr::Instance()->Start()) {
        QCoreApplication::exit(0);
        return;
    }
    m_bRunning = true;
    GAnalytics::instance()->sendEvent(QLatin1String(kEventName), QStringLiteral("start"));
}

QStringList CIndexService::OwnFiles() const {
    QStringList files{GetDataDir()};
    files << CInstanceLock::Paths();
    if (m_pRpcServer != nullptr && m_pRpcServer->IsServing()) {
        files << IndexerSocketPath();
    }
    const QString commandSocket = commandSocketPath();
    if (!commandSocket.isEmpty()) {
        files << commandSocket;
    }
    return files;
}

void CIndexService::stop() {
    // A restart has stopped everything itself; a failed start started nothing.
    if (!m_bRunning) {
        return;
    }
    m_bRunning = false;
    CIndexMgr::Instance()->Stop();
    GAnalytics::instance()->sendEvent(QLatin1String(kEventName), QStringLiteral("stop"));
    EndStartedHelpers();
    // Delivered now or never: the process ends right after this hook.
    GAnalytics::instance()->waitForSent(kStopEventWaitMs);
}

void CIndexService::EndStartedHelpers() {
    EndRunningExtractors();
    EndStartedOcrHelper();
}

void CIndexService::Restart() {
    if (m_bRestarting) {
        return;
    }
    // The new process waits for this one to end, so it is started first: when it
    // cannot be, this service keeps running untouched.
    if (!StartReplacementService()) {
        return;
    }
    m_bRestarting = true;
    m_bRunning = false;
    CIndexMgr::Instance()->Stop();
    EndStartedHelpers();
    if (m_pRpcServer != nullptr) {
        m_pRpcServer->Close();
    }
    CInstanceLock::Release();
    // The framework closes the command socket as the loop ends.
    QCoreApplication::exit(0);
}

void CIndexService::processCommand(int code) {
    ServiceLog(__LINE__, QStringLiteral("Service get code %1.").arg(code));
}

void CIndexService::createApplication(int& argc, char** argv) {
    // The entry point made the application before anything else.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
}

int CIndexService::executeApplication() {
    return m_pApp->exec();
}
