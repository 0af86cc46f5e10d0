// The search manager as the remote-search back end; see the header.
#include "grpc/SearchMgrBackEnd.h"

#include "front/SearchMgr.h"
#include "search/Search.h"

// Like the other methods here, runs on the calling gRPC thread with no lock or state of its own,
// so thread safety rests on the manager.
bool CSearchMgrBackEnd::CheckLibraryPassword(uint libraryId, quint64 passwordHash) {
    return m_manager->CheckLibraryPassword(libraryId, passwordHash);
}

bool CSearchMgrBackEnd::GetLibraryInfo(uint libraryId, LibraryInfo& info) {
    return m_manager->GetLibraryInfo(libraryId, info);
}

// Nothing about the search is remembered here; the id that callback carries is the only link by
// which CancelSearch can find it later.
void CSearchMgrBackEnd::SearchLibrary(uint libraryId, const QString& pattern, const QString& names,
                                      const QString& exts, int searchType, bool invert,
                                      ISearchCallBack* callback) {
    m_manager->SearchLibrary(libraryId, pattern, names, exts, searchType, invert, callback);
}

void CSearchMgrBackEnd::CancelSearch(qint64 searchId) {
    // Not CSearchMgr::Cancel: that also drops the window's count of its search.
    for (const QSharedPointer<CSearch>& index : m_manager->DriveIndexes().Indexes()) {
        // Each index is asked with the same id, because no record is kept of which of them the
        // search reached.
        index->Cancel(searchId);
    }
}

bool CSearchMgrBackEnd::GetFilePath(qint64 fileId, QString& path) {
    // The last argument, 0, is the library id that stands for the local indexes, here and in the
    // three methods below.
    return m_manager->GetFilePath(fileId, path, true, 0);
}

bool CSearchMgrBackEnd::GetFileInfo(qint64 fileId, SearchFileInfo& info) {
    return m_manager->GetFileInfo(fileId, info, 0);
}

bool CSearchMgrBackEnd::GetFileText(qint64 fileId, QString& text) {
    return m_manager->GetFileText(fileId, text, 0);
}

bool CSearchMgrBackEnd::GetSnippet(qint64 fileId, const QString& pattern, int searchType,
                                   QString& snippet) {
    return m_manager->GetSnippet(fileId, pattern, searchType, snippet, 0);
}
