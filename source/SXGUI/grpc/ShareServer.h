// Keeps the remote-search server running exactly while something is shared: at
// least one local library marked as shared that names a folder. The main window
// calls Update when loading has ended and after every Save of the library
// manager. A server that could not start (the port in use) is logged by the
// server holder, reported by Update, and tried again at the next call.
//
// The port is "9923"; the environment variable "SX_REMOTE_SEARCH_PORT" (read at
// each start) replaces it for tests. Main thread only.
#pragma once

#include <QList>
#include <QSharedPointer>
#include <memory>

#include "library/LibraryInfo.h"

class CSearchMgr;
class CSearchMgrBackEnd;
class CSxGrpcService;

class CShareServer {
public:
    enum State { NotShared, Running, StartFailed };

    explicit CShareServer(CSearchMgr* manager);
    ~CShareServer();

    State Update(const QList<LibraryInfo>& libraries);
    // Whether a library qualifies for sharing.
    static bool AnyShared(const QList<LibraryInfo>& libraries);

private:
    std::unique_ptr<CSearchMgrBackEnd> m_backEnd;
    QSharedPointer<CSxGrpcService> m_remoteServer;  // null while nothing is shared
};
