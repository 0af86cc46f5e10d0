// The switch of the remote-search server; see the header.
#include "grpc/ShareServer.h"

#include "grpc/SearchMgrBackEnd.h"
#include "grpc/SxGrpcService.h"

CShareServer::CShareServer(CSearchMgr* manager)
    : m_backEnd(std::make_unique<CSearchMgrBackEnd>(manager)) {}

// The server goes before the back end it calls.
CShareServer::~CShareServer() {
    m_remoteServer.reset();
}

bool CShareServer::AnyShared(const QList<LibraryInfo>& libraries) {
    for (const LibraryInfo& library : libraries) {
        if (!library.remote && library.share && !library.folders.isEmpty()) {
            return true;
        }
    }
    return false;
}

CShareServer::State CShareServer::Update(const QList<LibraryInfo>& libraries) {
    if (!AnyShared(libraries)) {
        m_remoteServer.reset();
        return NotShared;
    }
    if (!m_remoteServer.isNull() && m_remoteServer->IsRunning()) {
        return Running;
    }
    // A server that did not start is made afresh: the port may be free now.
    m_remoteServer.reset();
    const QString port = qEnvironmentVariable("SX_REMOTE_SEARCH_PORT", "9923");
    m_remoteServer = QSharedPointer<CSxGrpcService>::create(m_backEnd.get());
    m_remoteServer->Start("0.0.0.0", port);
    return m_remoteServer->IsRunning() ? Running : StartFailed;
}
