// The platform-neutral facade over the platform watcher (inotify on Linux): owns
// it and forwards registration and polling. Same threading as the platform
// watcher: one thread registers and polls.
#pragma once

#include <QStringList>
#include <functional>
#include <memory>

#include "indexer/FileWatcherImpl.h"

namespace FW {

class CFileWatcherLinux;

class CFileWatcher {
public:
    CFileWatcher();
    virtual ~CFileWatcher();
    CFileWatcher(const CFileWatcher&) = delete;
    CFileWatcher& operator=(const CFileWatcher&) = delete;

    qint64 WatchDirectory(const QString& dir, IFileWatchListener* listener);
    void UnwatchDirectory(const QString& dir);
    void Poll();
    // See CFileWatcherLinux.
    void SetOverflowHandler(std::function<void()> handler);
    void SetFolderFilter(std::function<bool(const QString&)> filter);
    QStringList WatchedDirs() const;
    int WatchCount() const;

private:
    std::unique_ptr<CFileWatcherLinux> m_pImpl;
};

}  // namespace FW
