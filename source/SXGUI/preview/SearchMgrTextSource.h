// The program's text source: the search manager singleton's lookups.
#pragma once

#include "preview/TextSource.h"

class CSearchMgrTextSource : public ITextSource {
public:
    bool GetFileText(qint64 fileId, QString& text, uint remoteLibraryId) override;
    bool IsInContainer(qint64 fileId, uint remoteLibraryId) override;
    QString RootContainerPath(qint64 fileId) override;
};
