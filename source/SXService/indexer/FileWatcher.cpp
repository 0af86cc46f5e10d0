// The watcher facade; see FileWatcher.h.
#include "indexer/FileWatcher.h"

#include "indexer/FileWatcherLinux.h"

namespace FW {

// Each method hands its arguments to the one CFileWatcherLinux that the constructor creates and
// the unique_ptr owns. The destructor is defined here, where that class is complete: the header
// only forward-declares it, and deleting it through the unique_ptr needs the full type.
CFileWatcher::CFileWatcher() : m_pImpl(new CFileWatcherLinux()) {}

CFileWatcher::~CFileWatcher() = default;

qint64 CFileWatcher::WatchDirectory(const QString& dir, IFileWatchListener* listener) {
    return m_pImpl->WatchDirectory(dir, listener);
}

void CFileWatcher::UnwatchDirectory(const QString& dir) {
    m_pImpl->UnwatchDirectory(dir);
}

void CFileWatcher::Poll() {
    m_pImpl->Poll();
}

void CFileWatcher::SetOverflowHandler(std::function<void()> handler) {
    m_pImpl->SetOverflowHandler(std::move(handler));
}

void CFileWatcher::SetFolderFilter(std::function<bool(const QString&)> filter) {
    m_pImpl->SetFolderFilter(std::move(filter));
}

int CFileWatcher::WatchCount() const {
    return m_pImpl->WatchCount();
}

QStringList CFileWatcher::WatchedDirs() const {
    return m_pImpl->WatchedDirs();
}

}  // namespace FW
