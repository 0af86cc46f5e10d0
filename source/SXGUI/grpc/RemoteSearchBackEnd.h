// What the remote-search server asks of the search program: library checks, a
// library search on the local drive indexes, and the local file questions. The
// search manager's adapter (SearchMgrBackEnd.h) is the program's; tests and the
// benchmark put their own behind the server. Every call comes from a gRPC thread;
// implementations must be thread-safe.
#pragma once

#include <QString>
#include <QtGlobal>

#include "front/SearchFileInfo.h"
#include "library/LibraryInfo.h"
#include "search/SearchCallBack.h"

class IRemoteSearchBackEnd {
public:
    virtual ~IRemoteSearchBackEnd() = default;

    // True only for a shared local library whose stored password reads back, is
    // not empty and has this hash; compared in constant time.
    virtual bool CheckLibraryPassword(uint libraryId, quint64 passwordHash) = 0;
    virtual bool GetLibraryInfo(uint libraryId, LibraryInfo& info) = 0;
    // Starts the library's index searches; callback's GetSearchId keys them. A
    // library with nothing to search gets OnSearchDone(9) at once.
    virtual void SearchLibrary(uint libraryId, const QString& pattern, const QString& names,
                               const QString& exts, int searchType, bool invert,
                               ISearchCallBack* callback) = 0;
    // Stops the index searches of that id only (never the window's counting).
    virtual void CancelSearch(qint64 searchId) = 0;

    // The local indexes' answers about a file id.
    virtual bool GetFilePath(qint64 fileId, QString& path) = 0;
    virtual bool GetFileInfo(qint64 fileId, SearchFileInfo& info) = 0;
    virtual bool GetFileText(qint64 fileId, QString& text) = 0;
    virtual bool GetSnippet(qint64 fileId, const QString& pattern, int searchType,
                            QString& snippet) = 0;
};
