// The inotify platform watcher; see FileWatcherLinux.h.
#include "indexer/FileWatcherLinux.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QFile>

#include "core/AppPath.h"
#include "core/NativePath.h"
#include "indexer/FileWatchListener.h"
#include "log/Logger.h"

namespace FW {

namespace {

// One read takes up to this many bytes of events; the rest waits for the next poll.
constexpr size_t kEventBufferSize = 0x404000;
// What a watched folder reports; IN_CREATE only matters for folders (a new file
// is reported when it is closed after writing).
constexpr uint32_t kWatchMask =
    IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE | IN_CREATE | IN_ONLYDIR;

}  // namespace

CFileWatcherLinux::CFileWatcherLinux() : m_buffer(new char[kEventBufferSize]) {
    FD_ZERO(&m_readSet);
    m_fd = inotify_init1(IN_CLOEXEC);
    if (m_fd < 0) {
        fprintf(stderr, "Error: %s\n", strerror(errno));
    }
}

CFileWatcherLinux::~CFileWatcherLinux() {
    for (auto& watch : m_mapWatches) {
        delete watch.second;
    }
    m_mapWatches.clear();
    if (m_fd >= 0) {
        close(m_fd);
    }
}

void CFileWatcherLinux::SetOverflowHandler(std::function<void()> handler) {
    m_onOverflow = std::move(handler);
}

void CFileWatcherLinux::SetFolderFilter(std::function<bool(const QString&)> filter) {
    m_folderFilter = std::move(filter);
}

QStringList CFileWatcherLinux::WatchedDirs() const {
    QStringList dirs;
    for (const auto& watch : m_mapWatches) {
        dirs.append(watch.second->dir);
    }
    return dirs;
}

qint64 CFileWatcherLinux::WatchDirectory(const QString& dir, IFileWatchListener* listener) {
    const int wd =
        m_fd < 0 ? -1 : inotify_add_watch(m_fd, NativePathBytes(dir).constData(), kWatchMask);
    if (wd < 0) {
        const int error = m_fd < 0 ? EBADF : errno;
        fprintf(stderr, "Error: %s\n", strerror(error));
        if (error == ENOSPC && !m_bLimitLogged) {
            // Changes below unwatched folders are found by the scheduled syncs.
            m_bLimitLogged = true;
            SX_LOG(QStringLiteral("The inotify watch limit is reached, %1 and further folders "
                                  "are not watched.")
                       .arg(dir));
        }
        return -1;
    }
    if (m_mapWatches.count(wd) == 0) {
        m_mapWatches[wd] = new WatchEntry{wd, dir, listener};
    }
    return wd;
}

void CFileWatcherLinux::UnwatchDescriptor(qint64 watchDescriptor) {
    const auto it = m_mapWatches.find(watchDescriptor);
    if (it == m_mapWatches.end()) {
        return;
    }
    WatchEntry* entry = it->second;
    m_mapWatches.erase(it);
    inotify_rm_watch(m_fd, static_cast<int>(watchDescriptor));
    delete entry;
}

void CFileWatcherLinux::UnwatchDirectory(const QString& dir) {
    for (const auto& watch : m_mapWatches) {
        if (watch.second->dir == dir) {
            UnwatchDescriptor(watch.first);
            return;
        }
    }
}

void CFileWatcherLinux::UnwatchTree(const QString& dir) {
    std::vector<qint64> gone;
    for (const auto& watch : m_mapWatches) {
        if (watch.second->dir.startsWith(dir)) {  // dir ends with "/": whole components
            gone.push_back(watch.first);
        }
    }
    for (const qint64 wd : gone) {
        UnwatchDescriptor(wd);
    }
}

void CFileWatcherLinux::Poll() {
    if (m_fd < 0) {
        return;
    }
    FD_SET(m_fd, &m_readSet);
    struct timeval timeout = m_timeout;  // select may change it
    if (select(m_fd + 1, &m_readSet, nullptr, nullptr, &timeout) < 0) {
        perror("select");
        return;
    }
    if (!FD_ISSET(m_fd, &m_readSet)) {
        return;
    }
    const ssize_t length = read(m_fd, m_buffer.get(), kEventBufferSize);
    if (length > 0) {
        DispatchBuffer(m_buffer.get(), length);
    }
}

void CFileWatcherLinux::DispatchBuffer(const char* buffer, ssize_t length) {
    ssize_t offset = 0;
    while (offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length) {
        inotify_event event;
        std::memcpy(&event, buffer + offset, sizeof(event));
        const char* name = buffer + offset + sizeof(event);
        offset += static_cast<ssize_t>(sizeof(event) + event.len);
        if (event.mask & IN_Q_OVERFLOW) {
            if (m_onOverflow) {
                m_onOverflow();
            }
            continue;
        }
        const auto it = m_mapWatches.find(event.wd);
        if (it == m_mapWatches.end()) {
            continue;
        }
        // Decoded as the walker decodes names, so both give a file the same path.
        const QString text =
            QFile::decodeName(QByteArray(name, static_cast<int>(strnlen(name, event.len))));
        DispatchEvent(it->second, text, event.mask);
    }
}

void CFileWatcherLinux::DispatchEvent(WatchEntry* entry, const QString& name, unsigned mask) {
    if (mask & IN_IGNORED) {
        UnwatchDescriptor(entry->watchDescriptor);  // the kernel ended the watch
        return;
    }
    if (entry->listener == nullptr || name.isEmpty()) {
        return;  // events of the watched folder itself
    }
    IFileWatchListener* listener = entry->listener;
    const qint64 wd = entry->watchDescriptor;
    const QString dir = entry->dir;  // entry may go below
    if ((mask & IN_ISDIR) == 0) {
        if (mask & IN_CLOSE_WRITE) {
            listener->OnFileChange(wd, dir, name, Modified);
        }
        if (mask & IN_MOVED_TO) {
            listener->OnFileChange(wd, dir, name, Added);
        }
        if (mask & (IN_MOVED_FROM | IN_DELETE)) {
            listener->OnFileChange(wd, dir, name, Removed);
        }
        return;
    }
    const QString folder = name + '/';
    if (mask & (IN_MOVED_TO | IN_CREATE)) {
        WatchNewFolder(*entry, folder);
        listener->OnFileChange(wd, dir, folder, Added);
    }
    if (mask & (IN_MOVED_FROM | IN_DELETE)) {
        UnwatchTree(dir + folder);
        listener->OnFileChange(wd, dir, folder, Removed);
    }
}

// Files written into the new folder before its watch existed are found by the
// sync of the folder that its Added action starts.
void CFileWatcherLinux::WatchNewFolder(const WatchEntry& parent, const QString& name) {
    const QString dir = parent.dir + name;
    if (m_folderFilter && !m_folderFilter(dir)) {
        return;
    }
    WatchDirectory(dir, parent.listener);
}

}  // namespace FW
