// The search manager as text source; see the header.
#include "preview/SearchMgrTextSource.h"

#include "front/SearchMgr.h"

// Forwards each lookup to the search manager singleton and keeps no state of its own.
bool CSearchMgrTextSource::GetFileText(qint64 fileId, QString& text, uint remoteLibraryId) {
    return CSearchMgr::Instance()->GetFileText(fileId, text, remoteLibraryId);
}

bool CSearchMgrTextSource::IsInContainer(qint64 fileId, uint remoteLibraryId) {
    return CSearchMgr::Instance()->IsInContainer(fileId, remoteLibraryId);
}

QString CSearchMgrTextSource::RootContainerPath(qint64 fileId) {
    // The call needs somewhere to put the root's id, but only the path is returned; it stays empty
    // when the lookup does not fill it.
    qint64 rootId = 0;
    QString path;
    CSearchMgr::Instance()->GetRootContainer(fileId, rootId, path, true, 0);
    return path;
}
