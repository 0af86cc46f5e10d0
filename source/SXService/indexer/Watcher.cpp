// The watcher thread and the change handlers; see Watcher.h.
#include "indexer/Watcher.h"

#include <sys/stat.h>

#include <QFileInfo>
#include <QRegExp>
#include <boost/shared_ptr.hpp>

#include "DocFile.h"
#include "core/AppPath.h"
#include "core/NativePath.h"
#include "indexer/AutoProgressDo.h"
#include "indexer/ChangeListener.h"
#include "indexer/EnumeratedDoc.h"
#include "indexer/IndexProgress.h"
#include "indexer/Indexer.h"
#include "log/Logger.h"
#include "rules/IndexRuleMgr.h"
#include "settings/SettingAccess.h"
#include "store/IndexRenewStatAuto.h"

namespace {

// This stage's lines carry the name "Watcher".
void WatcherLog(int line, const QString& message) {
    WriteLog(LOG_ALL, "Watcher", line, message);
}

constexpr unsigned long kPollIntervalMs = 100;

// The running watcher that walked folders go to.
QMutex g_activeLock;
CWatcher* g_active = nullptr;  // under g_activeLock

// A path that already ends in "/" comes back unchanged, so applying this twice does no harm.
QString WithSlash(const QString& dir) {
    return dir.endsWith('/') ? dir : dir + '/';
}

// Strips every trailing slash but keeps a lone root: "/data//" becomes "/data", while "/" stays
// "/".
QString WithoutSlash(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith('/')) {
        trimmed.chop(1);
    }
    return trimmed;
}

}  // namespace

// The lock is held across the WatchFolder call, not just the null check. Stop clears g_active
// under the same lock, so a walk on another thread can't reach a watcher that is being destroyed.
// With no running watcher the folder is ignored.
void WatchWalkedFolder(const QString& dir) {
    QMutexLocker lock(&g_activeLock);
    if (g_active != nullptr) {
        g_active->WatchFolder(dir);
    }
}

CWatcher::CWatcher(CIndexer* indexer, QObject* parent)
    : QThread(parent), m_pIndexer(indexer), m_pListener(new CChangeListener()) {
    m_pListener->SetWatcher(this);
    m_fileWatcher.SetOverflowHandler([this] { ReportOverflow(); });
    m_fileWatcher.SetFolderFilter([this](const QString& dir) { return IsWatchedFolder(dir); });
}

// The thread has to be finished before the members go, since run uses the file watcher, the
// listener and the pending list.
CWatcher::~CWatcher() {
    Stop();
}

bool CWatcher::Start() {
    WatcherLog(__LINE__, QStringLiteral("Watcher start"));
    // Cleared before the thread starts, otherwise a start after a Stop would leave the loop at
    // once. Folders walked before the first pass simply collect in m_qslPending.
    m_bStop = false;
    {
        QMutexLocker lock(&g_activeLock);
        g_active = this;
    }
    start(QThread::InheritPriority);
    return true;
}

void CWatcher::ReloadCfg() {
    WatcherLog(__LINE__, QStringLiteral("Watcher reload config"));
}

void CWatcher::Stop() {
    {
        QMutexLocker lock(&g_activeLock);
        // Only its own registration is withdrawn; if another watcher has registered since, that
        // one stays active.
        if (g_active == this) {
            g_active = nullptr;
        }
    }
    if (isRunning()) {
        WatcherLog(__LINE__, QStringLiteral("Watcher stop"));
    }
    // The flag ends the loop in run and also makes the three change handlers return early.
    m_bStop = true;
    wait();  // run ends within one poll interval
}

// Only queues the name, so a walking thread never touches m_fileWatcher; RegisterPending picks it
// up on the watcher thread.
void CWatcher::WatchFolder(const QString& dir) {
    QMutexLocker lock(&m_mtxPending);
    m_qslPending.append(WithSlash(dir));
}

void CWatcher::SetFolderSync(std::function<void(const QString&)> sync) {
    m_syncFolder = std::move(sync);
}

void CWatcher::SetJobPoster(JobPoster poster) {
    m_postJob = std::move(poster);
}

void CWatcher::RunIndexerJob(std::function<void()> job) {
    // A handled change is a renew and one scanned file while its indexer call runs.
    std::function<void()> scoped = [job = std::move(job)] {
        // Both guards are built inside the wrapper, so they span the job's own run on whichever
        // thread executes it, not the time it spends queued.
        CIndexRenewStatAuto renew;
        CAutoProgressDo progress(ScanFile, 1, false);
        job();
    };
    if (m_postJob) {
        m_postJob(std::move(scoped));  // a stopped poster drops it: the next sync judges the file
        return;
    }
    scoped();
}

void CWatcher::run() {
    while (!m_bStop) {
        // Registration comes before the poll and on the same thread, so the two can't overlap, and
        // a folder queued during the sleep is already covered by the next poll.
        RegisterPending();
        m_fileWatcher.Poll();
        m_nWatches = m_fileWatcher.WatchCount();
        QThread::msleep(kPollIntervalMs);
    }
}

void CWatcher::RegisterPending() {
    QStringList pending;
    {
        QMutexLocker lock(&m_mtxPending);
        // Swapping empties the shared list in one step and lets the lock go before the rule checks
        // and registrations, so threads calling WatchFolder don't wait for them.
        pending.swap(m_qslPending);
    }
    for (const QString& dir : pending) {
        if (IsWatchedFolder(dir)) {
            m_fileWatcher.WatchDirectory(dir, m_pListener.get());
        }
    }
}

void CWatcher::ReportOverflow() {
    WatcherLog(__LINE__,
               QStringLiteral("Change events were lost, the watched folders will be synced."));
    const QStringList dirs = m_fileWatcher.WatchedDirs();
    for (const QString& dir : dirs) {
        bool covered = false;
        for (const QString& other : dirs) {
            // A folder below another watched one is skipped, because syncing the upper folder
            // covers it. The trailing slash matters to the prefix test: "/d/ab/" does not start
            // with "/d/a/".
            covered = covered || (other != dir && dir.startsWith(other));
        }
        const QString trimmed = WithoutSlash(dir);
        const int cut = trimmed.lastIndexOf('/');
        if (!covered && cut >= 0) {
            // Splits the root into parent and name: "/home/u/docs/" is trimmed, cut is 7, and the
            // parts are "/home/u/" and "docs/". The slash put back on the name marks it as a
            // folder for OnFileAdded.
            m_pListener->OnFileChange(-1, trimmed.left(cut + 1), trimmed.mid(cut + 1) + '/',
                                      FW::Added);
        }
    }
}

// Works for a path that no longer exists too, since isDir is then false; OnFileRemoved relies on
// this.
bool CWatcher::IsWatchedFile(const QString& path) {
    const QFileInfo info(path);
    if (IsIgnoredFileName(info.fileName()) || info.isDir()) {
        return false;
    }
    const QString ext = '.' + info.suffix().toLower();
    // A name without a suffix gives just ".", of length 1, and is rejected before the rules are
    // asked.
    return ext.size() > 1 && CIndexRuleMgr::Instance()->IsFileIndexed(ext, path);
}

bool CWatcher::IsWatchedFolder(const QString& path) {
    // A missing path is not a file, so a folder that was just removed still gets past this test
    // and is judged by its name.
    if (QFileInfo(path).isFile()) {
        return false;
    }
    static const char* const kSkipped[] = {"Users\\\\.+\\\\AppData\\\\Roaming\\\\",
                                           "Users\\\\.+\\\\AppData\\\\Local\\\\",
                                           "Users\\\\.+\\\\Documents\\\\WXWork\\\\qtCef\\\\"};
    for (const char* pattern : kSkipped) {
        if (QRegExp(QString::fromLatin1(pattern)).indexIn(path) >= 0) {
            return false;
        }
    }
    // Only folders the rules index (or that lead to a folder a rule lists): the
    // lenient walk pruning would also admit excluded folders such as /tmp.
    return CIndexRuleMgr::Instance()->IsFolderIndexed(path);
}

void CWatcher::OnFileModified(const QString& path) {
    if (m_bStop || !IsWatchedFile(path)) {
        return;
    }
    // By the name's bytes: a name that is not valid UTF-8 arrives decoded.
    struct stat info;
    const QByteArray native = NativePathBytes(path);
    // stat follows symbolic links, so a link to a regular file passes, while pipes, sockets and
    // devices are turned away.
    if (native.isEmpty() || stat(native.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return;  // gone (or unreadable) since: the next sync judges it
    }
    WatcherLog(__LINE__, QStringLiteral("Modify file: %1").arg(path));
    const QString suffix = QFileInfo(path).suffix().toLower();
    const qint64 modifyTime = info.st_mtim.tv_sec;
    const qint64 size = info.st_size;
    // The job captures the indexer pointer and copies of the values, not this, so a posted job
    // doesn't depend on the watcher still existing when it runs. The indexer itself must outlive
    // the job.
    CIndexer* indexer = m_pIndexer;
    RunIndexerJob([indexer, path, suffix, modifyTime, size] {
        if (IsArchiveExt(suffix)) {
            _tag_SX_PACFILE_DATA item;
            item.modifyTime = modifyTime;
            item.size = size;
            item.path = path;
            indexer->AddArchive(item, false);
            return;
        }
        indexer->Update(MakeEnumeratedDoc(path, suffix, modifyTime, size), false);
    });
}

void CWatcher::OnFileAdded(const QString& path) {
    if (m_bStop) {
        return;
    }
    // The trailing slash alone decides between folder and file; the disk isn't consulted for it.
    if (path.endsWith('/')) {
        const QString folder = WithoutSlash(path);
        if (IsWatchedFolder(folder)) {
            WatcherLog(__LINE__, QStringLiteral("Add folder: %1").arg(folder));
            if (m_syncFolder) {
                m_syncFolder(folder);
            }
        }
        return;
    }
    if (IsWatchedFile(path)) {
        WatcherLog(__LINE__, QStringLiteral("Add file: %1").arg(path));
        const QString ext = '.' + QFileInfo(path).suffix().toLower();
        // The total is keyed by the lower-case suffix with its dot, so "Report.PDF" counts under
        // ".pdf".
        SetFileTypeTotal(ext, GetFileTypeTotal(ext) + 1);
        // From here a new file takes the same path as a changed one, including the fresh stat.
        OnFileModified(path);
    }
}

void CWatcher::OnFileRemoved(const QString& path) {
    if (m_bStop) {
        return;
    }
    if (!path.endsWith('/')) {
        if (IsWatchedFile(path)) {
            WatcherLog(__LINE__, QStringLiteral("Remove file: %1").arg(path));
            CIndexer* indexer = m_pIndexer;
            RunIndexerJob([indexer, path] { indexer->RemoveFile(path, true); });
        }
        return;
    }
    const QString folder = WithoutSlash(path);
    if (IsWatchedFolder(folder)) {
        WatcherLog(__LINE__, QStringLiteral("Remove folder: %1").arg(folder));
        CIndexer* indexer = m_pIndexer;
        // The folder goes over without its trailing slash, and as with files the call runs through
        // RunIndexerJob, so it keeps its place among the jobs posted earlier.
        RunIndexerJob([indexer, folder] { indexer->SyncFileStat(true, folder); });
    }
}
