// Forwards each lookup to the search manager; container paths are full paths.
#include "window/SearchMgrLookup.h"

#include "front/SearchMgr.h"

// Each call goes straight to the search manager and its bool comes back unchanged, so nothing is
// stored here but the manager pointer, which is not deleted and must stay valid as long as this
// object is used.
CSearchMgrLookup::CSearchMgrLookup(CSearchMgr* mgr) : m_pSearchMgr(mgr) {}

bool CSearchMgrLookup::GetContainer(qint64 fileId, qint64& containerId, QString& containerPath,
                                    uint libraryId) {
    // The interface leaves no choice of path form here, so the flag is fixed to true, unlike
    // GetFilePath, where the caller picks it.
    return m_pSearchMgr->GetContainer(fileId, containerId, containerPath, true, libraryId);
}

bool CSearchMgrLookup::GetRootContainer(qint64 fileId, qint64& rootId, QString& rootPath,
                                        uint libraryId) {
    return m_pSearchMgr->GetRootContainer(fileId, rootId, rootPath, true, libraryId);
}

bool CSearchMgrLookup::GetFilePath(qint64 fileId, QString& path, bool fullPath, uint libraryId) {
    return m_pSearchMgr->GetFilePath(fileId, path, fullPath, libraryId);
}

bool CSearchMgrLookup::GetModifyTime(qint64 fileId, qint64& time, uint libraryId) {
    return m_pSearchMgr->GetModifyTime(fileId, time, libraryId);
}

bool CSearchMgrLookup::GetFileSize(qint64 fileId, qint64& size, uint libraryId) {
    return m_pSearchMgr->GetFileSize(fileId, size, libraryId);
}

bool CSearchMgrLookup::IsRemoteLibrary(uint libraryId) {
    return m_pSearchMgr->IsRemoteLibrary(libraryId);
}
