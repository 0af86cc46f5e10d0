// The search manager's answers about container chains (see SearchMgrContainers.h).
#include "desktop/SearchMgrContainers.h"

#include "front/SearchMgr.h"

// Adapts the container lookup interface to the shared CSearchMgr instance; it holds no state and
// hands back the manager's result unchanged.
bool CSearchMgrContainers::IsInContainer(qint64 fileId) {
    return CSearchMgr::Instance()->IsInContainer(fileId, 0);
}

bool CSearchMgrContainers::GetRootContainer(qint64 fileId, qint64& rootId, QString& rootPath) {
    return CSearchMgr::Instance()->GetRootContainer(fileId, rootId, rootPath, true, 0);
}

bool CSearchMgrContainers::GetContainer(qint64 fileId, qint64& containerId) {
    // The manager's call also fills in a path, which this interface does not offer, so it is
    // dropped.
    QString containerPath;
    return CSearchMgr::Instance()->GetContainer(fileId, containerId, containerPath, true, 0);
}

bool CSearchMgrContainers::GetArchiveIndex(qint64 fileId, int& index) {
    return CSearchMgr::Instance()->GetArchiveIndex(fileId, index, 0);
}
