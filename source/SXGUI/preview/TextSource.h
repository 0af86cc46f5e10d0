// Where a text viewer gets a result's text and archive facts from. The viewer asks
// GetFileText on a worker thread, the rest on the user-interface thread. The
// search manager is the program's source; tests hand in their own.
#pragma once

#include <QString>

class ITextSource {
public:
    virtual ~ITextSource() = default;
    // The stored text of fileId; false when there is none. Any thread.
    virtual bool GetFileText(qint64 fileId, QString& text, uint remoteLibraryId) = 0;
    virtual bool IsInContainer(qint64 fileId, uint remoteLibraryId) = 0;
    // The path of the outermost archive holding fileId, looked up in the local indexes.
    virtual QString RootContainerPath(qint64 fileId) = 0;
};
