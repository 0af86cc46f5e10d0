// The index service's JSON-RPC service (see RpcServer.h).
#include "host/RpcServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <memory>

#include "LocalPeer.h"
#include "QJsonRpcLocalServer.h"
#include "client/LocalServiceNames.h"
#include "host/IndexMgr.h"
#include "indexer/IndexProgress.h"
#include "log/ClientText.h"
#include "log/Logger.h"

namespace {

// This class's lines carry the name "RpcServer".
void RpcLog(int line, const QString& message) {
    WriteLog(LOG_ALL, "RpcServer", line, message);
}

int MapInt(const QVariantMap& map, const char* key) {
    // A value that does not convert to a number also reads as 0.
    return map.value(QLatin1String(key)).toInt();
}

qint64 MapInt64(const QVariantMap& map, const char* key) {
    return map.value(QLatin1String(key)).toLongLong();
}

// A socket file that nobody answers on was left by a service that died; it may go.
// False only when such a file is there and cannot be removed.
bool RemoveStaleSocket(const QString& path) {
    // A path that is no socket file, or one with a live server, is left in place and still gives
    // true; the listen in Start then decides.
    if (!IsSocketFile(path) || IsLocalServerAlive(path)) {
        return true;
    }
    return QFile::remove(path);
}

}  // namespace

CRpcServer::CRpcServer(QObject* parent) : QJsonRpcService(parent) {}

CRpcServer::~CRpcServer() {
    // Close only schedules the server's deletion; as a child of this object it is deleted by the
    // QObject destructor that follows.
    Close();
}

bool CRpcServer::Start() {
    if (IsServing()) {
        return true;
    }
    const QString path = IndexerSocketPath();
    // Must come before the listen: a Unix socket cannot be bound to a path that already exists.
    if (!RemoveStaleSocket(path)) {
        RpcLog(__LINE__, QStringLiteral("Couldn't delete temporary service."));
        return false;
    }
    // Held here until it listens, so a failed listen deletes it and m_pServer stays as it was.
    auto server = std::make_unique<QJsonRpcLocalServer>();
    if (!server->listenUserOnly(path)) {
        RpcLog(__LINE__,
               QStringLiteral("could not start RPC local server: %1.").arg(server->errorString()));
        return false;
    }
    // From here the QObject parent owns the server, so the smart pointer has to let go of it.
    m_pServer = server.release();
    m_pServer->setParent(this);
    m_pServer->addService(this);
    RpcLog(__LINE__, QStringLiteral("Start RPC local server success, path: %1.").arg(path));
    return true;
}

void CRpcServer::Close() {
    if (m_pServer == nullptr) {
        return;
    }
    m_pServer->removeService(this);
    m_pServer->close();  // removes the socket file
    // Deferred to the event loop, so server code still on the call stack is not destroyed under
    // itself. Clearing the pointer at once makes a second Close do nothing.
    m_pServer->deleteLater();
    m_pServer = nullptr;
}

bool CRpcServer::IsServing() const {
    return m_pServer != nullptr && m_pServer->isListening();
}

void CRpcServer::SetRestartHandler(std::function<void()> handler) {
    m_restartHandler = std::move(handler);
}

bool CRpcServer::IsInited() {
    // Tells the index manager's state, not the socket's: a client can be connected and still get
    // false.
    return CIndexMgr::Instance()->isRunning();
}

bool CRpcServer::Restart() {
    // With this object as context, the timer is dropped if the object goes first. Each request
    // arms its own timer, so the handler must bear repeated calls.
    QTimer::singleShot(kRestartDelayMs, this, &CRpcServer::onRestart);
    return true;
}

void CRpcServer::onRestart() {
    RpcLog(__LINE__, QStringLiteral("Restart %1").arg(QCoreApplication::applicationFilePath()));
    if (m_restartHandler) {
        m_restartHandler();
    }
}

bool CRpcServer::SyncIndex() {
    RpcLog(__LINE__, QStringLiteral("SyncIndex"));
    // The fixed true says that the request was handed on, not how the sync went.
    CIndexMgr::Instance()->SyncIndexAsync();
    return true;
}

bool CRpcServer::SyncIndexByFolder(const QString& qstrFolder) {
    RpcLog(__LINE__, QStringLiteral("SyncIndexByFolder"));
    CIndexMgr::Instance()->SyncIndexByPath(qstrFolder);
    return true;
}

bool CRpcServer::SyncIndexByFiles(const QStringList& qslFiles) {
    RpcLog(__LINE__, QStringLiteral("SyncIndexByFiles"));
    CIndexMgr::Instance()->SyncIndexByFiles(qslFiles);
    return true;
}

bool CRpcServer::SyncSchedule() {
    RpcLog(__LINE__, QStringLiteral("SyncSchedule"));
    CIndexMgr::Instance()->SyncSchedule();
    return true;
}

bool CRpcServer::IsIndexDrive(const QString& qstrDrive) {
    RpcLog(__LINE__, QStringLiteral("IsIndexDrive"));
    const bool indexed = CIndexMgr::Instance()->IsIndexDrive(qstrDrive);
    // Both texts go into one arg call, so a "%2" inside the drive name is not taken for a
    // placeholder.
    RpcLog(__LINE__, QStringLiteral("Drive %1 %2 indexed by main.")
                         .arg(ClientTextForLog(qstrDrive),
                              indexed ? QStringLiteral("is") : QStringLiteral("is not")));
    return indexed;
}

int CRpcServer::GetProgress() {
    return CIndexProgress::Instance()->GetPercent();
}

qlonglong CRpcServer::GetDataSizeRemain() {
    return CIndexProgress::Instance()->GetDataSizeRemain();
}

QVariantMap CRpcServer::GetProgressDetail() {
    return CIndexProgress::Instance()->GetProgressDetail();
}

void CRpcServer::AddTo(const QVariantMap& doN) {
    // Feeds the same progress object that GetProgress reads: {"k": 2, "v": 500} becomes
    // AddTotal(2, 500).
    CIndexProgress::Instance()->AddTotal(MapInt(doN, "k"), MapInt64(doN, "v"));
}

void CRpcServer::EndTo(const QVariantMap& doN) {
    CIndexProgress::Instance()->AddDone(MapInt(doN, "k"), MapInt64(doN, "v"));
}

void CRpcServer::AddToParse(const QVariantMap& ParseN) {
    // The count goes last: {"k": 1, "n": 3, "v": 4096} becomes AddParseTotal(1, 4096, 3). The
    // bytes are read as 64 bits because a total of 3 GB would overflow an int.
    CIndexProgress::Instance()->AddParseTotal(MapInt(ParseN, "k"), MapInt64(ParseN, "v"),
                                              MapInt(ParseN, "n"));
}

void CRpcServer::EndToParse(const QVariantMap& ParseN) {
    CIndexProgress::Instance()->AddParseDone(MapInt(ParseN, "k"), MapInt64(ParseN, "v"),
                                             MapInt(ParseN, "n"));
}
