// Index loading, the file-stat sync and configuration reloads of the indexer.
//
// LoadIndexes (index manager's thread, before Start) makes one CIndex per mounted
// drive, opens them in parallel and fills the file-stat cache; SyncFileStat
// (Start, the deferred sync after a reload, the enumerator and the watcher by
// folder) compares every stored file with the disk and the current rules and
// posts removals, returns and file-type removals; ReloadCfg (the manager's full
// sync) drops pending work, forgetting it, and adds indexes of new drives.
//
// Threads: the sync checks two indexes at a time and each index's files in a
// parallel loop; it touches shared state only through the decisions (which take
// the mutex) and the drive map's own lock. One cancel flag serves every sync.
#include <omp.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutexLocker>
#include <QSet>
#include <QVector>
#include <QWriteLocker>
#include <memory>

#include "DocFile.h"
#include "core/AppPath.h"
#include "core/NativePath.h"
#include "indexer/AsyncDeque.h"
#include "indexer/AsyncDequeOmp.h"
#include "indexer/AsyncDequeThreadPool.h"
#include "indexer/AutoProgressDo.h"
#include "indexer/IndexProgress.h"
#include "indexer/Indexer.h"
#include "indexer/MountedDrives.h"
#include "log/Logger.h"
#include "rules/IndexRule.h"
#include "settings/SettingAccess.h"
#include "store/Index.h"
#include "store/IndexFormat.h"
#include "store/IndexRenewStatAuto.h"
#include "system/MemoryProbe.h"

namespace {

void IndexerLog(int line, const QString& message) {
    WriteLog(LOG_ALL, "Indexer", line, message);
}

// A file type the user excluded from indexing.
constexpr int kExcludedTypeStat = 5;

}  // namespace

// The stored rules of one sync run, keyed by extension with its leading ".".
struct IndexerSyncRules {
    QStringList order;  // the stored file types, in the store's list order
    QHash<QString, int> states;
    QHash<QString, std::shared_ptr<CIndexRule>> rules;
};

static IndexerSyncRules LoadIndexerSyncRules() {
    IndexerSyncRules rules;
    GetFileTypeList(rules.order, true, true);
    for (const QString& ext : rules.order) {
        CIndexRule parsed;  // a text that does not parse leaves the default: every path
        parsed.FromXml(GetFileTypeRule(ext));
        auto rule = std::make_shared<CIndexRule>();
        rule->Assign(parsed);
        rules.rules.insert(ext, rule);
        rules.states.insert(ext, GetFileTypeStat(ext));
    }
    return rules;
}

// What one index holds, read once per sync.
struct IndexerSyncLists {
    QVector<qint64> ids;
    QSet<qint64> removed;
    QHash<qint64, QString> paths;
    QHash<qint64, qint64> parents;
};

// The stored path of the file that decides whether id is present: the file itself,
// or for an archive member its outermost archive; empty when that is unknown.
static QString JudgedPath(const IndexerSyncLists& lists, qint64 id) {
    qint64 current = id;
    // Bounded by the number of members, so a damaged parent chain cannot loop.
    for (int step = 0; step <= lists.parents.size(); ++step) {
        const auto parent = lists.parents.constFind(current);
        if (current == 0 || parent == lists.parents.constEnd()) {
            return lists.paths.value(current);
        }
        current = parent.value();
    }
    return QString();
}

void CIndexer::ReadIndexFolder() {
    m_qstrIndexDir = GetIndexFolder();
    if (!QDir(m_qstrIndexDir).exists()) {
        if (!QDir().mkpath(m_qstrIndexDir)) {
            IndexerLog(__LINE__,
                       QStringLiteral("Cannot create index folder %1.").arg(m_qstrIndexDir));
        }
        // Index databases are the user's alone.
        QFile::setPermissions(m_qstrIndexDir,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    GrantFullAccess(m_qstrIndexDir);
}

bool CIndexer::LoadIndexes() {
    {
        QMutexLocker lock(m_pMutex);
        ApplyForgottenFileStats();
        m_fileStats.clear();
    }
    {
        QWriteLocker lock(&m_drivesLock);
        m_drives.clear();
    }
    if (!CIndex::InitToken()) {
        IndexerLog(__LINE__, QStringLiteral("Error to init token."));
    }
    CDocFile::Initialize();
    ReadIndexFolder();
    // Made here, on the thread whose event loop runs their timers; opened in parallel.
    QVector<QSharedPointer<CIndex>> candidates;
    for (const QString& drive : GetMountedDrives()) {
        candidates << QSharedPointer<CIndex>(new CIndex(drive, m_qstrIndexDir, this));
    }
    const int count = candidates.size();
#pragma omp parallel for schedule(dynamic, 2)
    for (int i = 0; i < count; ++i) {
        if (!m_bStop && candidates[i]->Open()) {
            QHash<qint64, FileStat> stats;
            const bool loaded = candidates[i]->LoadFileStats(stats);
#pragma omp critical(sxLoadIndexes)
            {
                PutIndex(candidates[i]->GetDrive(), candidates[i]);
                if (loaded) {
                    QMutexLocker lock(m_pMutex);
                    m_fileStats.insert(stats);
                }
            }
        }
    }
    return !GetDrives().isEmpty();
}

void CIndexer::SyncFileStat(bool lock, const QString& path) {
    IndexerLog(__LINE__, QStringLiteral("Sync file stat begin."));
    CIndexRenewStatAuto renew;
    CAutoProgressDo progress(SyncIndex, 1, false);
    if (!HasPopulatedIndex()) {
        IndexerLog(__LINE__, QStringLiteral("Sync file stat end."));
        return;
    }
    if (AreIndexRulesMissing()) {
        // Judged by no rules every file would count as missing: nothing is removed.
        IndexerLog(__LINE__,
                   QStringLiteral("Sync file stat skipped: the index rules are missing."));
        return;
    }
    m_bCancelSync = false;
    IndexerLog(__LINE__, QStringLiteral("Sync file stat load rules."));
    const IndexerSyncRules rules = LoadIndexerSyncRules();
    for (const QString& ext : rules.order) {
        if (m_bCancelSync) {
            break;
        }
        if (rules.states.value(ext) == kExcludedTypeStat) {
            RemoveFileType(ext.mid(1), lock);
        }
    }
    IndexerLog(__LINE__, QStringLiteral("Sync file stat sync rules."));
    const QString folder = path.isEmpty() ? path : QDir::cleanPath(path);
    const QVector<QSharedPointer<CIndex>> chosen = ChooseSyncIndexes(folder);
    CIndexProgress::Instance()->AddTotal(SyncIndex, chosen.size());
    const int count = chosen.size();
    // One index at a time leaves the team to the parallel loop over its files.
#pragma omp parallel for num_threads(2) schedule(static) if (count > 1)
    for (int i = 0; i < count; ++i) {
        CAutoProgressDo step(SyncIndex, 1, true);
        if (!m_bCancelSync) {
            SyncIndexFileStat(*chosen[i], rules, lock, folder);
        }
    }
    IndexerLog(__LINE__, QStringLiteral("Sync file stat end."));
}

QVector<QSharedPointer<CIndex>> CIndexer::ChooseSyncIndexes(const QString& path) {
    QMutexLocker lock(m_pMutex);
    QVector<QSharedPointer<CIndex>> chosen;
    if (path.isEmpty()) {
        for (const QSharedPointer<CIndex>& index : GetIndexes()) {
            chosen << index;
        }
        return chosen;
    }
    const QSharedPointer<CIndex> index = GetIndex(GetPathDevice(QDir::cleanPath(path)));
    if (index) {
        chosen << index;
    }
    return chosen;
}

void CIndexer::SyncIndexFileStat(CIndex& index, const IndexerSyncRules& rules, bool lock,
                                 const QString& path) {
    const QString drive = index.GetDrive();
    IndexerLog(__LINE__, QStringLiteral("Sync file stat for index %1 begin.").arg(drive));
    IndexerSyncLists lists;
    index.LoadFileIds(lists.ids);
    if (lists.ids.isEmpty()) {
        IndexerLog(__LINE__, QStringLiteral("Sync file stat for index %1 end.").arg(drive));
        return;
    }
    index.LoadRemovedIds(lists.removed);
    index.LoadPaths(lists.paths);
    index.LoadParents(lists.parents);
    const int count = lists.ids.size();
#pragma omp parallel for schedule(dynamic, 2)
    for (int i = 0; i < count; ++i) {
        if (!m_bCancelSync) {
            CheckSyncFile(drive, lists, rules, lists.ids[i], lock, path);
        }
    }
    index.FlushAndSync();
    IndexerLog(__LINE__, QStringLiteral("Sync file stat for index %1 end.").arg(drive));
}

void CIndexer::CheckSyncFile(const QString& drive, const IndexerSyncLists& lists,
                             const IndexerSyncRules& rules, qint64 id, bool lock,
                             const QString& path) {
    const QString stored = lists.paths.value(id);
    // A sync by folder covers what lies below the folder on whole components.
    if (stored.isEmpty() || (!path.isEmpty() && !IsPathPrefix(path, stored))) {
        return;
    }
    const QString judged = JudgedPath(lists, id);
    bool present = false;
    if (!judged.isEmpty()) {
        const QString ext = QStringLiteral(".") + QFileInfo(judged).suffix().toLower();
        const auto state = rules.states.constFind(ext);
        if (state == rules.states.constEnd() || state.value() == kExcludedTypeStat) {
            return;  // excluded types were removed as a whole
        }
        const std::shared_ptr<CIndexRule> rule = rules.rules.value(ext);
        present = rule && rule->Matches(judged) && NativePathExists(judged);
    }
    const bool removed = lists.removed.contains(id);
    if (present && removed) {
        ReturnFile(stored, lock);
    } else if (!present && !removed) {
        RemoveFile(drive, stored, lock);
    }
}

void CIndexer::ReloadCfg() {
    const bool wasStopped = m_bStop.exchange(true);
    IndexerLog(__LINE__, QStringLiteral("Indexer ReloadCfg"));
    QMutexLocker lock(m_pMutex);
    DropPendingWork();
    FlushAndSyncIndexes();
    ReadIndexFolder();
    const QMap<QString, QSharedPointer<CIndex>> held = GetIndexes();
    for (const QString& drive : GetMountedDrives()) {
        if (held.contains(drive)) {
            continue;  // indexes already held stay, even when the folder changed
        }
        QSharedPointer<CIndex> index(new CIndex(drive, m_qstrIndexDir, this));
        QHash<qint64, FileStat> stats;
        if (index->Open() && index->LoadFileStats(stats)) {
            ApplyForgottenFileStats();
            m_fileStats.insert(stats);
            PutIndex(index->GetDrive(), index);
        }
    }
    // A Stop that came meanwhile (its queues are stopped) keeps the indexer stopped.
    if (!wasStopped && !m_pIndexQueue->IsStopped()) {
        m_bStop = false;
    }
}

// Work waiting in the queues is dropped, never recorded as done: every dropped
// document's and archive's cache entry is forgotten, so the next report of the
// file (the enumeration that follows a reload) posts it again. Removals and
// returns need nothing: the deferred sync finds them again.
void CIndexer::DropPendingWork() {
    for (const _tag_SX_PACFILE_DATA& item : m_pArchiveQueue->TakeAll()) {
        ForgetArchiveItem(item);
    }
    std::vector<_tag_SX_DOCFILE_DATA> docs = m_pLargeDocQueue->TakeAll();
    for (std::vector<_tag_SX_DOCFILE_DATA> more :
         {m_pSmallDocQueue->TakeAll(), m_pOcrQueue->TakeAll(), m_pIndexQueue->TakeAll()}) {
        docs.insert(docs.end(), more.begin(), more.end());
    }
    for (const _tag_SX_DOCFILE_DATA& item : docs) {
        MarkFailed(item.archive);  // its archive is walked again too
        if (item.document) {
            ForgetFileStat(item.document->GetFileId());
        }
    }
}
