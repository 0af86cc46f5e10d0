// The search program's remote-search back end: the search manager's libraries
// and local drive indexes (library id 0 for every file question). Any thread.
#pragma once

#include "grpc/RemoteSearchBackEnd.h"

class CSearchMgr;

class CSearchMgrBackEnd : public IRemoteSearchBackEnd {
public:
    explicit CSearchMgrBackEnd(CSearchMgr* manager) : m_manager(manager) {}

    bool CheckLibraryPassword(uint libraryId, quint64 passwordHash) override;
    bool GetLibraryInfo(uint libraryId, LibraryInfo& info) override;
    void SearchLibrary(uint libraryId, const QString& pattern, const QString& names,
                       const QString& exts, int searchType, bool invert,
                       ISearchCallBack* callback) override;
    void CancelSearch(qint64 searchId) override;
    bool GetFilePath(qint64 fileId, QString& path) override;
    bool GetFileInfo(qint64 fileId, SearchFileInfo& info) override;
    bool GetFileText(qint64 fileId, QString& text) override;
    bool GetSnippet(qint64 fileId, const QString& pattern, int searchType,
                    QString& snippet) override;

private:
    CSearchMgr* m_manager;  // not owned; outlives the server
};
