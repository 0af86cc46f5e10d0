// Directory walker (see FileSearcher.h).
#include "indexer/FileSearcher.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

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

// 32-bit unsigned seconds, as the index stores them; 4294967295 when the time is
// invalid or does not fit.
qint64 ToUnsignedSeconds(const QDateTime& time) {
    constexpr qint64 kInvalid = 4294967295LL;
    if (!time.isValid()) {
        return kInvalid;
    }
    const qint64 seconds = time.toSecsSinceEpoch();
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

bool CFileSearcher::ProcessDir(const QString& dir) {
    // Every walked folder is watched, so later changes in it are seen.
    WatchWalkedFolder(dir);
    // One level; hidden and system entries and links are not listed.
    QDirIterator it(
        dir, QDir::Dirs | QDir::Files | QDir::Drives | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    while (!IsStopping() && !m_pCallback->IsStopped() && it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isFile()) {
            ReportFile(info);
        } else if (info.isDir()) {
            const QString path = QDir::toNativeSeparators(info.absoluteFilePath());
            if (m_pCallback->IsPathIncluded(path)) {
                QueueFolder(path);
            } else {
                SearcherLog(__LINE__, QStringLiteral("Path %1 is excluded by rules.").arg(path));
            }
        }
    }
    return true;
}

void CFileSearcher::ReportFile(const QFileInfo& info) {
    const qint64 size = info.size();
    if (size < kMinFileSize || size > kMaxFileSize) {
        return;
    }
    const QString suffix = info.suffix();
    if (!m_setTypes.contains(QLatin1Char('.') + suffix.toLower())) {
        return;
    }
    FileSearchEntry entry;
    entry.modifyTime = ToUnsignedSeconds(info.lastModified());
    entry.path = QDir::toNativeSeparators(info.absoluteFilePath());
    entry.suffix = suffix;
    entry.size = size;
    m_pCallback->OnFile(entry, true);
}

// Subfolders go to the front (depth first) without waiting for room: this runs on
// the queue's own worker, which must never wait on its own queue.
void CFileSearcher::QueueFolder(const QString& path) {
    m_pool.PushFront(_tag_SX_ENUM_DIR{path, kDefaultItemWeight}, false);
}
