// The result list's per-hit facts from the search manager (which caches them).
// Any thread (the manager's lookups may run on any thread).
#pragma once

#include "window/ResultLookup.h"

class CSearchMgr;

class CSearchMgrLookup : public IResultLookup {
public:
    explicit CSearchMgrLookup(CSearchMgr* mgr);

    bool GetContainer(qint64 fileId, qint64& containerId, QString& containerPath,
                      uint libraryId) override;
    bool GetRootContainer(qint64 fileId, qint64& rootId, QString& rootPath,
                          uint libraryId) override;
    bool GetFilePath(qint64 fileId, QString& path, bool fullPath, uint libraryId) override;
    bool GetModifyTime(qint64 fileId, qint64& time, uint libraryId) override;
    bool GetFileSize(qint64 fileId, qint64& size, uint libraryId) override;
    bool IsRemoteLibrary(uint libraryId) override;

private:
    CSearchMgr* m_pSearchMgr;
};
