// Enumerator (see Enumer.h).
#include "indexer/Enumer.h"

#include <QCoreApplication>
#include <QDir>
#include <QStorageInfo>

#include "DocFile.h"
#include "core/AppPath.h"
#include "indexer/AutoProgressDo.h"
#include "indexer/EnumeratedDoc.h"
#include "indexer/FileSearcher.h"
#include "indexer/IndexProgress.h"
#include "indexer/Indexer.h"
#include "log/Logger.h"
#include "settings/SettingAccess.h"
#include "store/IndexRenewStatAuto.h"
#include "system/SystemUtil.h"

// Walks whole volumes or a single folder, each on its own thread, and feeds the files found to the
// indexer. Start clears the stop flag and runs EnumAll, which empties the counts, walks the
// accepted volumes and stores the totals; StartByPath runs EnumPath, which walks one folder and
// then has the indexer sync its stored files. Both use CFileSearcher, whose pool threads call back
// into OnFile: it queues and counts an indexed file, or tests an extension not met before. A
// configuration change has to go through Stop, LoadConfig and Start in that order.
qint64 CEnumer::s_flushCounter = 1;
// The counts as they stood at the last comparison in FlushTypeCounts, so that only types whose
// count has moved since are written.
QHash<QString, int> CEnumer::s_flushSnapshot;

namespace {

// Log lines carry the class's base name, as the other indexer stages' do.
void EnumerLog(int line, const QString& message) {
    WriteLog(LOG_ALL, "Enumer", line, message);
}

// Returned by reference so that SetVolumeSource can assign to it. No lock guards it, so it must
// not be replaced while a full enumeration may be reading it.
std::function<QList<SRuleVolume>()>& VolumeSource() {
    static std::function<QList<SRuleVolume>()> source;
    return source;
}

QList<SRuleVolume> MountedVolumes() {
    if (VolumeSource()) {
        return VolumeSource()();
    }
    QList<SRuleVolume> volumes;
    for (const QStorageInfo& info : GetMountedVolumes()) {
        QByteArray device = info.device();
        const int nul = device.indexOf('\0');
        // Only the bytes before the first NUL name the device: "/dev/sda1\0x" becomes "/dev/sda1",
        // the form handed to IsVolumeIndexed.
        if (nul >= 0) {
            device.truncate(nul);
        }
        volumes.append(
            SRuleVolume{QDir::toNativeSeparators(info.rootPath()), QString::fromLocal8Bit(device)});
    }
    return volumes;
}

}  // namespace

void CEnumer::SetVolumeSource(const std::function<QList<SRuleVolume>()>& source) {
    VolumeSource() = source;
}

CEnumer::CEnumer(CIndexer* indexer) : m_pIndexer(indexer) {
    LoadConfig();
}

// The threads capture this and use its members, so all of them must have ended before the members
// go.
CEnumer::~CEnumer() {
    m_bStop = true;
    WaitForThreads();
}

// Reads the settings into locals first, so neither lock is held during that access. m_qslTypes has
// no lock although the walks read it, so call this only while no walk is running.
void CEnumer::LoadConfig() {
    EnumerLog(__LINE__, QStringLiteral("Enumer load config."));
    QStringList types;
    GetFileTypeList(types, true, false);
    QHash<QString, bool> discovered;
    GetDiscoveredExtensions(discovered);
    {
        QMutexLocker lock(&m_mtxCounts);
        m_hashCounts.clear();
    }
    {
        QMutexLocker lock(&m_mtxDiscovered);
        m_hashDiscovered = discovered;
    }
    m_qslTypes = types;
}

bool CEnumer::Start() {
    EnumerLog(__LINE__, QStringLiteral("Enumer start."));
    // Cleared before the thread exists, so that a Stop arriving before the walk
    // begins is not lost.
    m_bStop = false;
    StartThread([this] { EnumAll(); });
    return true;
}

void CEnumer::StartByPath(const QString& path, std::shared_ptr<CIndexRenewStatAuto> pending) {
    EnumerLog(__LINE__, QStringLiteral("Enumer by path start."));
    const QString copy = path;
    // The thread object keeps its function until it is deleted: the renew is let go
    // when the walk ends, not then.
    StartThread([this, copy, pending]() mutable {
        EnumPath(copy);
        pending.reset();
    });
}

// Finished threads are deleted here; the running ones stay listed until they end.
void CEnumer::StartThread(std::function<void()> run) {
    std::shared_ptr<QThread> thread(QThread::create(std::move(run)));
    QMutexLocker lock(&m_mtxThreads);
    // Erasing drops only the list's reference; a thread that WaitForThreads is still holding lives
    // on until it lets go.
    for (auto it = m_threads.begin(); it != m_threads.end();) {
        it = (*it)->isFinished() ? m_threads.erase(it) : it + 1;
    }
    // Started before it is listed and under the lock, so WaitForThreads never picks up a thread
    // that has not been started.
    thread->start(QThread::InheritPriority);
    m_threads.push_back(thread);
}

// Extractor programs are children of document text access with deadlines of their
// own, so nothing is ended by name here.
bool CEnumer::Stop() {
    EnumerLog(__LINE__, QStringLiteral("Enumer stop."));
    m_bStop = true;
    // An enumeration by path may be inside SyncFileStat, which is not given m_bStop, so the
    // indexer is told separately before the wait.
    m_pIndexer->CancelSync();
    WaitForThreads();
    return true;
}

// Keeps serving events (the caller may be the main thread) while it waits.
void CEnumer::WaitForThreads() {
    // Looks again after every wait, because events served meanwhile may start another enumeration.
    // The lock is released before waiting, or StartThread called from such an event would
    // deadlock.
    for (;;) {
        std::shared_ptr<QThread> running;  // kept alive while a new start prunes the list
        {
            QMutexLocker lock(&m_mtxThreads);
            for (const auto& thread : m_threads) {
                if (!thread->isFinished()) {
                    running = thread;
                    break;
                }
            }
        }
        if (running == nullptr) {
            return;
        }
        const QCoreApplication* app = QCoreApplication::instance();
        const bool serving = app != nullptr && QThread::currentThread() == app->thread();
        // Waits in slices of 50 ms so that the application's own thread can serve events in
        // between; other threads just wait on.
        while (!running->wait(50)) {
            if (serving) {
                QCoreApplication::processEvents();
            }
        }
    }
}

// The force flag stays as set here until the next call. Start comes last because it clears the
// stop flag that Stop has set.
void CEnumer::ReloadCfg(int mode) {
    EnumerLog(__LINE__, QStringLiteral("Enumer ReloadCfg"));
    m_bForce = mode != 0;
    Stop();
    LoadConfig();
    Start();
}

bool CEnumer::EnumAll() {
    {
        QMutexLocker lock(&m_mtxCounts);
        m_hashCounts.clear();
    }
    // Returns before WriteTypeTotals, so missing rules do not replace the stored totals with empty
    // counts.
    if (CIndexRuleMgr::Instance()->AreRulesMissing()) {
        EnumerLog(__LINE__, QStringLiteral("Enum by volume skipped: the index rules are missing."));
        return true;
    }
    EnumVolumes();
    // A stopped walk has counted only part of the files, so its totals are not stored.
    if (m_bStop) {
        return true;
    }
    WriteTypeTotals();
    return true;
}

void CEnumer::WriteTypeTotals() {
    QHash<QString, int> counts;
    {
        // Copied so that walker threads calling OnFile do not wait for the settings transaction.
        QMutexLocker lock(&m_mtxCounts);
        counts = m_hashCounts;
    }
    if (m_bStop) {
        return;
    }
    // One transaction for every type: a write of its own for each would cost a
    // connection and a commit per type.
    if (!SetFileTypesCounted(m_qslTypes, counts, 4)) {
        return;
    }
    for (const QString& ext : qAsConst(m_qslTypes)) {
        const auto found = counts.constFind(ext);
        if (found != counts.constEnd()) {
            EnumerLog(__LINE__, QStringLiteral("Enum %1\t total %2.").arg(ext).arg(found.value()));
        }
    }
}

bool CEnumer::EnumVolumes() {
    EnumerLog(__LINE__, QStringLiteral("Enum by volume begin."));
    CIndexRenewStatAuto renew;
    const QList<SRuleVolume> volumes = MountedVolumes();
    CIndexProgress::Instance()->AddTotal(IndexProgressStage::ScanFile, volumes.size());
    for (const SRuleVolume& volume : volumes) {
        CAutoProgressDo done(IndexProgressStage::ScanFile, 1, true);
        if (m_bStop) {
            break;
        }
        WalkVolume(volume);
    }
    EnumerLog(__LINE__, QStringLiteral("Enum by volume end."));
    return true;
}

void CEnumer::WalkVolume(const SRuleVolume& volume) {
    if (!CIndexRuleMgr::Instance()->IsVolumeIndexed(volume.qstrDevice)) {
        return;
    }
    const QString root = QDir::toNativeSeparators(volume.qstrRootPath);
    if (!BeginWalk(root)) {
        return;
    }
    CFileSearcher(root, &m_bStop).Search(m_qslTypes, this);
    EndWalk(root);
}

// Compares whole strings only: a walk of "/data" does not hold off one of "/data/sub". Each true
// result needs an EndWalk with the same string, or that root is skipped from then on.
bool CEnumer::BeginWalk(const QString& root) {
    QMutexLocker lock(&m_mtxEnuming);
    if (m_setEnuming.contains(root)) {
        return false;
    }
    m_setEnuming.insert(root);
    return true;
}

void CEnumer::EndWalk(const QString& root) {
    QMutexLocker lock(&m_mtxEnuming);
    m_setEnuming.remove(root);
}

bool CEnumer::EnumPath(const QString& path) {
    EnumerLog(__LINE__, QStringLiteral("Enum by Path %1 begin.").arg(path));
    CIndexRenewStatAuto renew;
    if (!BeginWalk(path)) {
        EnumerLog(__LINE__, QStringLiteral("Enum by Path skip, due to it is being enumerated."));
        // Leaves without EndWalk, since the entry belongs to the walk already running.
        return true;
    }
    if (m_pIndexer->GetDrives().contains(GetPathDevice(path))) {
        if (QDir(path).exists()) {
            WalkPath(path);
        }
        // Also for a vanished folder, so that its stored files are dealt with.
        m_pIndexer->SyncFileStat(true, path);
    }
    EnumerLog(__LINE__, QStringLiteral("Enum by Path end."));
    // Released only after the sync, so a second request for this folder cannot walk or sync it at
    // the same time.
    EndWalk(path);
    return true;
}

void CEnumer::WalkPath(const QString& path) {
    // Picks the stage for this one unit only; the searcher reports its folders under ScanFile in
    // either case.
    const int stage = GetDriveType(path) == kDriveRemote ? IndexProgressStage::ScanNetworkFile
                                                         : IndexProgressStage::ScanFile;
    const auto progress = std::make_shared<CAutoProgressDo>(stage, 1, false);
    if (CIndexRuleMgr::Instance()->IsVolumeIndexed(GetPathDevice(path))) {
        CFileSearcher(path, &m_bStop).Search(m_qslTypes, this);
    } else {
        EnumerLog(__LINE__, QStringLiteral("Enum by Path end. Path %1 is excluded.").arg(path));
    }
}

// Runs concurrently on the walker's pool threads. The suffix comes without a dot and in the file's
// own spelling, so "PDF" becomes ".pdf", the key used for the rules, the counts and the discovered
// extensions.
void CEnumer::OnFile(const FileSearchEntry& entry, bool front) {
    const QString ext = (QLatin1Char('.') + entry.suffix).toLower();
    if (CIndexRuleMgr::Instance()->IsFileIndexed(ext, entry.path)) {
        HandOver(entry, front);
        // Taken after HandOver, so queueing work does not block the other walkers' counting.
        QMutexLocker lock(&m_mtxCounts);
        ++m_hashCounts[ext];
        FlushTypeCounts();
        return;
    }
    if (IsNewExtension(ext)) {
        LearnExtension(entry, ext);
    }
}

void CEnumer::HandOver(const FileSearchEntry& entry, bool front) {
    // An archive is queued as a plain work item carrying the force flag; any other file goes as a
    // document, without the flag.
    if (IsArchiveExt(entry.suffix)) {
        _tag_SX_PACFILE_DATA item;
        item.modifyTime = entry.modifyTime;
        item.size = entry.size;
        item.path = entry.path;
        item.force = m_bForce;
        m_pIndexer->AddArchive(item, front);
        return;
    }
    m_pIndexer->Update(MakeEnumeratedDoc(entry.path, entry.suffix, entry.modifyTime, entry.size),
                       front);
}

// May run an extractor program once; two walker threads meeting the same new
// extension may both try it, and the answer stored last wins.
void CEnumer::LearnExtension(const FileSearchEntry& entry, const QString& ext) {
    const boost::shared_ptr<CDocFile> doc =
        MakeEnumeratedDoc(entry.path, entry.suffix, entry.modifyTime, entry.size);
    // Text extraction is tried only when the document is not parsable already. It runs before the
    // lock is taken, as it may be slow.
    const bool parsable = doc->IsParsable() || doc->ExtractText(false) != 0;
    {
        QMutexLocker lock(&m_mtxDiscovered);
        m_hashDiscovered.insert(ext, parsable);
    }
    // A negative answer is stored too, so LoadConfig brings it back and the extension is not tried
    // again.
    SetDiscoveredExtension(ext, parsable);
}

void CEnumer::FlushTypeCounts() {
    // The counter starts at 1, so the 50th call passes (50 % 500 is 50) and sets it to 51; the
    // next to pass is the one that finds 550, 500 files later.
    if (s_flushCounter++ % kFlushEvery != kFirstFlush) {
        return;
    }
    static bool s_snapshotTaken = false;
    // The first pass only sets the baseline: the snapshot equals the counts, so the loop below
    // writes nothing.
    if (!s_snapshotTaken) {
        s_flushSnapshot = m_hashCounts;
        s_snapshotTaken = true;
    }
    for (auto it = m_hashCounts.constBegin(); it != m_hashCounts.constEnd(); ++it) {
        if (it.value() != 0 && s_flushSnapshot.value(it.key(), 0) != it.value()) {
            SetFileTypeTotal(it.key(), it.value());
        }
    }
    s_flushSnapshot = m_hashCounts;
    s_flushCounter = kFirstFlush + 1;
}

// The searcher also holds a pointer to this same flag, so both of its stop tests agree.
bool CEnumer::IsStopped() {
    return m_bStop;
}

bool CEnumer::IsExtensionLimited(const QString& ext) {
    return CIndexRuleMgr::Instance()->IsExtensionLimited(ext);
}

bool CEnumer::IsPathIncluded(const QString& dir) {
    return CIndexRuleMgr::Instance()->IsPathIncluded(dir);
}

bool CEnumer::IsFileIndexed(const QString& path) {
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : path.mid(dot).toLower();
    return CIndexRuleMgr::Instance()->IsFileIndexed(ext, path);
}

bool CEnumer::IsNewExtension(const QString& ext) {
    QMutexLocker lock(&m_mtxDiscovered);
    // Tests for the key, not its value: an extension known to yield no text is not new either.
    return !m_hashDiscovered.contains(ext.toLower());
}
