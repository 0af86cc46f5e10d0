// A client of another machine's remote-search service at "host:port": what the
// search manager asks of it for a remote library (its searches, registration and
// the per-file questions about its hits). Clients come from CreateRemoteSearch
// (RemoteSearchFactory.h). Every question answers false when the remote side
// cannot be reached or does not know the file. Any thread.
#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

#include "front/SearchFileInfo.h"

class ISearchCallBack;

class CRemoteSearch : public QObject {
public:
    ~CRemoteSearch() override = default;

    // Stops a running search of the same callback id and starts this one; rows,
    // the row count, the end and the codes 8, 9 and 10 reach callback.
    virtual void Search(uint libraryId, const QString& pattern, const QString& names,
                        const QString& exts, int searchType, bool inverse, quint64 passwordHash,
                        ISearchCallBack* callback) = 0;
    // Whether the remote side accepts the library id and password; the library's
    // name on success.
    virtual bool Registe(uint libraryId, const QString& password, QString& libraryName) = 0;

    virtual bool IsInContainer(qint64 fileId) = 0;
    virtual bool GetFileSize(qint64 fileId, qint64& size) = 0;
    virtual bool GetFileText(qint64 fileId, QString& text) = 0;
    virtual bool GetFilePath(qint64 fileId, QString& path, bool fullPath) = 0;
    virtual bool GetFileInfo(qint64 fileId, SearchFileInfo& info) = 0;
    virtual bool GetArchiveIndex(qint64 fileId, int& index) = 0;
    virtual bool GetModifyTime(qint64 fileId, qint64& time) = 0;
    virtual bool GetSnippet(qint64 fileId, const QString& pattern, int searchType,
                            QString& snippet) = 0;
    virtual bool GetContainer(qint64 fileId, qint64& containerId, QString& containerPath,
                              bool fullPath) = 0;
    virtual bool GetRootContainer(qint64 fileId, qint64& rootId, QString& innerPath,
                                  bool fullPath) = 0;
};
