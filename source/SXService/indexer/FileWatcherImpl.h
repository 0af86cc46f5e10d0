// The platform watcher's interface: watch single folders (not their subfolders)
// and turn the pending kernel events into file actions for each folder's
// listener. Not thread-safe: registration and polling run on one thread.
#pragma once

#include <QString>
#include <QtGlobal>

namespace FW {

class IFileWatchListener;

// One watched folder; owned by the platform watcher's table.
struct WatchEntry {
    qint64 watchDescriptor = -1;
    QString dir;                             // as given to WatchDirectory, with its trailing "/"
    IFileWatchListener* listener = nullptr;  // not owned
};

class IFileWatcherImpl {
public:
    virtual ~IFileWatcherImpl() = default;
    // The watch descriptor, or -1.
    virtual qint64 WatchDirectory(const QString& dir, IFileWatchListener* listener) = 0;
    // Stops the first entry (in descriptor order) whose folder equals dir exactly.
    virtual void UnwatchDirectory(const QString& dir) = 0;
    virtual void UnwatchDescriptor(qint64 watchDescriptor) = 0;
    // Reads and dispatches the pending events without waiting.
    virtual void Poll() = 0;
    virtual void DispatchEvent(WatchEntry* entry, const QString& name, unsigned mask) = 0;
};

}  // namespace FW
