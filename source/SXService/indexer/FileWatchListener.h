// What the platform watcher reports to: one file action per changed entry of a
// watched folder. Implemented by CChangeListener; called on the watcher thread.
#pragma once

#include <QString>
#include <QtGlobal>

namespace FW {

// The kind of one change; the values are stored in the listener's batch.
enum FileAction {
    Added = 1,     // moved into a watched folder (or a folder created in it)
    Removed = 2,   // deleted, or moved out of a watched folder
    Modified = 3,  // closed after writing: also how a new file arrives
};

class IFileWatchListener {
public:
    virtual ~IFileWatchListener() = default;
    // One change: dir is the folder as registered (with its trailing "/"), name
    // the entry inside it.
    virtual void OnFileChange(qint64 watchDescriptor, const QString& dir, const QString& name,
                              FileAction action) = 0;
    // Re-arms the listener's batching timer.
    virtual void ResetCommitTimer() = 0;
};

}  // namespace FW
