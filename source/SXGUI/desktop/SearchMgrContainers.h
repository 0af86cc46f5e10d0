// The container chain of a result from the search manager's lookups of the local
// indexes (which cache the answers). Any thread.
#pragma once

#include "desktop/ContainerLookup.h"

class CSearchMgrContainers : public IContainerLookup {
public:
    bool IsInContainer(qint64 fileId) override;
    bool GetRootContainer(qint64 fileId, qint64& rootId, QString& rootPath) override;
    bool GetContainer(qint64 fileId, qint64& containerId) override;
    bool GetArchiveIndex(qint64 fileId, int& index) override;
};
