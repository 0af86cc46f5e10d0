// What the extraction of an archive member asks about the indexed container chain
// of a result, always in the local indexes: the search manager answers in the
// program (CSearchMgrContainers), tests from a table. Out values are left
// untouched when the answer is false. Any thread.
#pragma once

#include <QString>
#include <QtGlobal>

class IContainerLookup {
public:
    virtual ~IContainerLookup() = default;
    // Whether fileId is a member of an archive.
    virtual bool IsInContainer(qint64 fileId) = 0;
    // The outermost archive holding fileId: its id and full path.
    virtual bool GetRootContainer(qint64 fileId, qint64& rootId, QString& rootPath) = 0;
    // The archive directly holding fileId.
    virtual bool GetContainer(qint64 fileId, qint64& containerId) = 0;
    // fileId's position inside that archive, as the indexer numbered it.
    virtual bool GetArchiveIndex(qint64 fileId, int& index) = 0;
};
