// Directory walker (see FileSearcher.h).
#include "indexer/FileSearcher.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <algorithm>

#include "core/NativePath.h"
#include "indexer/AutoProgressGuards.h"
#include "indexer/IndexProgress.h"
#include "indexer/Watcher.h"
#include "log/Logger.h"
#include "system/SystemUtil.h"

namespace {

// Log lines carry the class's base name, as the other indexer stages' do.
void SearcherLog(int line, const QString& message) {
    WriteLog(LOG_ALL, "FileSearcher", line, message);
}

// 32-bit unsigned seconds, as the index stores them; 4294967295 when the time
// does not fit.
qint64 ToUnsignedSeconds(qint64 seconds) {
    constexpr qint64 kInvalid = 4294967295LL;
    return seconds < 0 || seconds >= kInvalid ? kInvalid : seconds;
}

}  // namespace

CFileSearcher::CFileSearcher(const QString& root, const std::atomic<bool>* stop)
    : m_pbStop(stop), m_strRoot(QDir::toNativeSeparators(root)) {}

bool CFileSearcher::Search(const QStringList& types, IFileSearchCallback* callback) {
    if (types != m_qslTypes) {
        m_qslTypes = types;
        m_setTypes.clear();
        for (const QString& type : types) {
            m_setTypes.insert(type.toLower());
        }
    }
    m_pCallback = callback;
    SearcherLog(__LINE__, QStringLiteral("Path %1 enum begin.").arg(m_strRoot));
    m_pool.SetCallback(&CFileSearcher::ProcessDirItem, this);
    // At most 4 folders are listed at a time, whatever the number of cores.
    m_pool.SetMaxThreads(std::clamp(GetCoreCount() * 20 / 100, 2, 4));
    m_pool.SetObserver(new CAutoProgressScan<_tag_SX_ENUM_DIR>(IndexProgressStage::ScanFile));
    // The dispatcher ends once nothing is queued or in flight; the root is queued
    // before it starts and every subfolder is queued by a folder still in flight,
    // so it cannot end before the last folder is listed.
    m_pool.SetEndWhenEmpty(true);
    m_pool.PushBack(_tag_SX_ENUM_DIR{m_strRoot, kDefaultItemWeight}, true);
    m_pool.Start();
    m_pool.Join();
    m_pool.WaitForWorkers(-1);
    SearcherLog(__LINE__, QStringLiteral("Path %1 enum end.").arg(m_strRoot));
    return true;
}

bool CFileSearcher::ProcessDirItem(_tag_SX_ENUM_DIR& item, void* searcher) {
    return static_cast<CFileSearcher*>(searcher)->ProcessDir(item.path);
}

bool CFileSearcher::IsStopping() const {
    return m_pbStop != nullptr && m_pbStop->load();
}

// Lists with readdir rather than QDirIterator, which leaves out names that are
// not valid UTF-8: such a file is reported under its decoded name (NativePath.h).
bool CFileSearcher::ProcessDir(const QString& dir) {
    // Every walked folder is offered to the watcher, which watches those the rules index.
    WatchWalkedFolder(dir);
    const NativeDir listing = OpenNativeDir(dir);
    if (!listing) {
        return true;  // unreadable or gone: nothing to list
    }
    while (!IsStopping() && !m_pCallback->IsStopped()) {
        const dirent* entry = readdir(listing.get());
        if (entry == nullptr) {
            break;
        }
        ProcessEntry(dir, dirfd(listing.get()), QByteArray(entry->d_name));
    }
    return true;
}

// One level; hidden entries (also "." and ".."), links and anything that is
// neither a regular file nor a folder are not listed.
void CFileSearcher::ProcessEntry(const QString& dir, int dirFd, const QByteArray& name) {
    struct stat info;
    if (name.startsWith('.') || fstatat(dirFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return;
    }
    const QString path = QDir::cleanPath(dir + QLatin1Char('/') + QFile::decodeName(name));
    if (S_ISREG(info.st_mode)) {
        if (!IsLosslessName(name)) {
            SearcherLog(__LINE__, QStringLiteral("File %1 has a name that is not valid UTF-8, "
                                                 "indexed under its decoded name.")
                                      .arg(path));
        }
        ReportFile(path, info.st_size, info.st_mtim.tv_sec);
    } else if (S_ISDIR(info.st_mode)) {
        if (m_pCallback->IsPathIncluded(path)) {
            QueueFolder(path);
        } else {
            SearcherLog(__LINE__, QStringLiteral("Path %1 is excluded by rules.").arg(path));
        }
    }
}

void CFileSearcher::ReportFile(const QString& path, qint64 size, qint64 modifyTime) {
    if (size < kMinFileSize || size > kMaxFileSize) {
        return;
    }
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : name.mid(dot + 1);
    if (!m_setTypes.contains(QLatin1Char('.') + suffix.toLower())) {
        return;
    }
    FileSearchEntry entry;
    entry.modifyTime = ToUnsignedSeconds(modifyTime);
    entry.path = path;
    entry.suffix = suffix;
    entry.size = size;
    m_pCallback->OnFile(entry, true);
}

// Subfolders go to the front (depth first) without waiting for room: this runs on
// the queue's own worker, which must never wait on its own queue.
void CFileSearcher::QueueFolder(const QString& path) {
    m_pool.PushFront(_tag_SX_ENUM_DIR{path, kDefaultItemWeight}, false);
}
