// The per-hit facts the result list needs, asked by file id and library id: the
// search manager answers them in the program (CSearchMgrLookup), tests may answer
// from a table. Every out value is left untouched when the answer is false.
// The list asks on the UI thread while it makes rows, its export on a worker
// thread while the list waits; the search manager answers on any thread.
#pragma once

#include <QString>
#include <QtGlobal>

class IResultLookup {
public:
    virtual ~IResultLookup() = default;
    // The archive (or folder inside an archive) holding fileId; false when none.
    virtual bool GetContainer(qint64 fileId, qint64& containerId, QString& containerPath,
                              uint libraryId) = 0;
    // The full path (fullPath) or the name inside its container.
    // The outermost archive holding fileId (its id and full path); false when
    // fileId is in no archive.
    virtual bool GetRootContainer(qint64 fileId, qint64& rootId, QString& rootPath,
                                  uint libraryId) = 0;
    virtual bool GetFilePath(qint64 fileId, QString& path, bool fullPath, uint libraryId) = 0;
    virtual bool GetModifyTime(qint64 fileId, qint64& time, uint libraryId) = 0;
    virtual bool GetFileSize(qint64 fileId, qint64& size, uint libraryId) = 0;
    virtual bool IsRemoteLibrary(uint libraryId) = 0;
};
