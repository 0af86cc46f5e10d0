// The platform watcher over one inotify instance: a table of watched folders
// (descriptor -> entry) and a poll that reads the pending events without blocking
// and reports each as a file action to its folder's listener.
//
// Events and what they become (inotify_event: int32 wd, uint32 mask, uint32
// cookie, uint32 len, then len bytes of NUL-padded name):
//   IN_CLOSE_WRITE                 Modified  (also how a new file arrives)
//   IN_MOVED_TO                    Added
//   IN_DELETE, IN_MOVED_FROM       Removed   (a move is a removal and an addition)
//   IN_CREATE with IN_ISDIR        Added, and the new folder is watched at once
//                                  when the folder filter admits it
// With IN_ISDIR the reported name ends with "/", so listeners know a folder even
// when its name has a dot. A folder moved away loses the watches of its subtree;
// IN_IGNORED (a watch the kernel ended) drops the table entry; IN_Q_OVERFLOW
// calls the overflow handler, since events were lost. Reaching the user's watch
// limit is logged once.
//
// Thread: one thread (the watcher's) registers, polls and dispatches.
#pragma once

#include <sys/select.h>
#include <sys/time.h>

#include <QStringList>
#include <functional>
#include <map>
#include <memory>

#include "indexer/FileWatcherImpl.h"

namespace FW {

class CFileWatcherLinux : public IFileWatcherImpl {
public:
    CFileWatcherLinux();
    ~CFileWatcherLinux() override;
    CFileWatcherLinux(const CFileWatcherLinux&) = delete;
    CFileWatcherLinux& operator=(const CFileWatcherLinux&) = delete;

    qint64 WatchDirectory(const QString& dir, IFileWatchListener* listener) override;
    void UnwatchDirectory(const QString& dir) override;
    void UnwatchDescriptor(qint64 watchDescriptor) override;
    void Poll() override;
    void DispatchEvent(WatchEntry* entry, const QString& name, unsigned mask) override;

    // Called on the polling thread when the kernel dropped events.
    void SetOverflowHandler(std::function<void()> handler);
    // Decides whether a folder that appears in a watched folder is watched too
    // (given with its trailing "/"); without it every such folder is.
    void SetFolderFilter(std::function<bool(const QString&)> filter);
    // The watched folders, in descriptor order.
    QStringList WatchedDirs() const;
    int WatchCount() const { return static_cast<int>(m_mapWatches.size()); }

private:
    void DispatchBuffer(const char* buffer, ssize_t length);
    void WatchNewFolder(const WatchEntry& parent, const QString& name);
    void UnwatchTree(const QString& dir);

    std::map<qint64, WatchEntry*> m_mapWatches;
    int m_fd = -1;
    struct timeval m_timeout = {0, 0};
    fd_set m_readSet;
    std::function<void()> m_onOverflow;
    std::function<bool(const QString&)> m_folderFilter;
    bool m_bLimitLogged = false;
    std::unique_ptr<char[]> m_buffer;  // one read's events
};

}  // namespace FW
