// Archives: an archive is indexed as a document whose text is the list of its
// member paths; members that need indexing are extracted into a temporary folder
// of their own below the service's temp folder and posted as documents; members
// that are archives go back on the archive queue (from memory when they fit its
// free room), down to a nesting depth of kMaxArchiveDepth. A changed archive's
// members that left it are deleted from the index. Archive pool threads.
//
// Order: a new archive is written at once with size 0 (its members name it as
// their container); its final entry (listing, real size) reaches the index queue
// only after every member it posted was written, nested archives' final entries
// included. Every posted member carries the archive's completion token; when the
// last one lets go, the final entry is queued, or, when a member was dropped or
// the indexer stops, the archive's cache entry is forgotten (and so is its outer
// archive's) so that it is walked again. A commit holding the final entry thus
// holds its members, and an interrupted archive never looks done. Two walks of
// one archive at once are chained: each may post a member the other then skips,
// so the earlier one hands its final entry on to the later one, which queues it
// once the members of both were written.
//
// Safety: only regular files with relative paths free of ".." are extracted, and
// each one's temporary path must stay inside the archive's temporary folder.
// Space: a top-level archive and everything nested in it share one budget
// (CArchiveBudget, measured when the top-level walk starts); members that do not
// fit are skipped, logged once per tree. Members are written one at a time in a
// single pass, each once it fits the tree's batch window, and posted at once; the
// release of a member's document deletes its file and frees its share of the
// window, so the temp folder never holds more than a batch of a tree's members
// (nested archives waiting for their walk aside). A member that fails alone (an
// over-long name, data beyond its listed size) is skipped and the pass goes on.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <climits>
#include <exception>
#include <map>
#include <memory>

#include "DocFile.h"
#include "archive/ArchiveError.h"
#include "archive/ArchiveReader.h"
#include "core/AppPath.h"
#include "indexer/ArchiveBudget.h"
#include "indexer/AsyncDeque.h"
#include "indexer/AsyncDequeThreadPool.h"
#include "indexer/BusyScope.h"
#include "indexer/Indexer.h"
#include "log/Logger.h"
#include "rules/IndexRuleMgr.h"
#include "store/Index.h"
#include "system/OwnerOnlyFile.h"

// Members above this size are extracted only when they are archives.
constexpr qint64 kLargeMemberBytes = qint64(1) << 30;
// Archives nested deeper than this are listed but not opened (a self-containing
// archive would never end).
constexpr qint32 kMaxArchiveDepth = 10;
// Finished walks are dropped from the walk table once it holds this many.
constexpr int kArchiveWalksPruneSize = 256;

namespace {

void IndexerLog(int line, const QString& message) {
    WriteLog(LOG_ALL, "Indexer", line, message);
}

QString SuffixOf(const QString& path) {
    return QFileInfo(path).suffix().toLower();
}

void LogAlmostFull(const QString& folder, const QString& file) {
    IndexerLog(
        __LINE__,
        QStringLiteral("Temp folder [%1] is almost full, ignore file [%2].").arg(folder, file));
}

// A new folder named the archive's file id and six random characters in the
// indexer's temp folder; null when it cannot be made. A second try covers another
// worker removing the emptied temp folder in between.
std::unique_ptr<QTemporaryDir> MakeArchiveTempDir(qint64 fileId) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::unique_ptr<QTemporaryDir> temp(new QTemporaryDir(
            JoinPath(GetIndexerTempDir(), QString::number(fileId) + "XXXXXX", false)));
        if (temp->isValid()) {
            return temp;
        }
    }
    return nullptr;
}

// Keeps a walk's temporary folder while the walk writes into it: the release of
// an indexed member deletes its file and the folders it leaves empty, which would
// otherwise take the folder from under the members still to come. Once the walk
// is over, the folder goes with its last file (or at once when it is empty).
class WalkFolderKeeper {
public:
    explicit WalkFolderKeeper(const QString& folder)
        : m_folder(folder), m_marker(JoinPath(folder, ".sxwalk", false)) {
        CreateOwnerOnlyFile(QFile::encodeName(m_marker).constData());
    }
    ~WalkFolderKeeper() {
        QFile::remove(m_marker);
        QDir().rmdir(m_folder);
    }
    WalkFolderKeeper(const WalkFolderKeeper&) = delete;
    WalkFolderKeeper& operator=(const WalkFolderKeeper&) = delete;

private:
    QString m_folder;
    QString m_marker;
};

// Whether a member failed for what it is (a name too long for the file system,
// data beyond its listed size), so that walking the archive again cannot help.
// Other failures (the temporary folder gone or full) may pass.
bool IsMembersOwnFailure(const QString& tempFolder, const CArchiveItem& entry,
                         const QString& error) {
    if (error.startsWith(QLatin1String("Member larger than listed"))) {
        return true;
    }
    for (const QString& part : entry.path.split('/')) {
        if (QFile::encodeName(part).size() > NAME_MAX) {
            return true;
        }
    }
    return QFile::encodeName(JoinPath(tempFolder, entry.path, false)).size() >= PATH_MAX;
}

}  // namespace

// The paths of one archive being processed, and what its walk collected.
struct IndexerArchiveWalk {
    const _tag_SX_PACFILE_DATA* item = nullptr;
    QString docPath;        // the archive's document path
    QString containerPath;  // the top-level archive on disk
    QString tempFolder;
    ArchiveBudgetPtr budget;  // the tree's, shared with the archives around it
    QString listing;
    int listed = 0;            // entries in the listing so far
    QSet<qint64> memberIds;    // every member listed, for the removal of members that left
    bool complete = false;     // the walk reached the end without a failure
    CompletionTokenPtr token;  // handed to every member posted
};

// The end of one walk of an archive, shared by its token's action: the walk's
// final entry, the one an earlier walk of the same archive handed on to it, and
// the later walk that takes them over in turn.
struct IndexerArchiveFinal {
    std::weak_ptr<CCompletionToken> token;       // the walk's token
    _tag_SX_DOCFILE_DATA own;                    // NoWork when the walk has nothing to write
    _tag_SX_DOCFILE_DATA handedOn;               // from the earlier walk, NoWork when none
    std::shared_ptr<IndexerArchiveFinal> later;  // set while the token lives
};

// Members extracted to the temporary folder, handled once the pass has written them.
struct IndexerArchiveMember {
    CArchiveItem entry;
    QString tempFile;
    int listIndex = 0;
};

bool CIndexer::ParseArchiveItem(_tag_SX_PACFILE_DATA& item, void* indexer) {
    auto* self = static_cast<CIndexer*>(indexer);
    if (self->m_bStop) {
        self->ForgetArchiveItem(item);
        return true;
    }
    const CBusyScope busy(self->m_nArchiveBusy);
    self->ParseArchive(item, item.force);
    return true;
}

void CIndexer::ForgetArchiveItem(const _tag_SX_PACFILE_DATA& item) {
    MarkFailed(item.archive);
    if (item.parentPath.isEmpty()) {
        ForgetFileStat(GetPathFileId(item.path));
    } else {
        // The outer archive was recorded as done: forgetting it has it walked again.
        ForgetFileStat(GetPathFileId(JoinPath(item.parentPath, item.memberPath, false)));
        ForgetFileStat(GetPathFileId(item.containerPath));
    }
    RemoveTempFile(item.path, item.removeWhenDone);
}

bool CIndexer::ParseArchive(const _tag_SX_PACFILE_DATA& item, bool force) {
    if (m_bStop) {
        ForgetArchiveItem(item);
        return true;
    }
    IndexerArchiveWalk walk;
    walk.item = &item;
    const bool nested = !item.parentPath.isEmpty();
    walk.docPath = nested ? JoinPath(item.parentPath, item.memberPath, false) : item.path;
    walk.containerPath = nested ? item.containerPath : item.path;
    const qint64 fileId = GetPathFileId(walk.docPath);
    std::unique_ptr<QTemporaryDir> temp = MakeArchiveTempDir(fileId);
    if (!temp) {
        IndexerLog(
            __LINE__,
            QStringLiteral("Cannot create a temporary folder for file [%1].").arg(walk.docPath));
        ForgetArchiveItem(item);
        return true;
    }
    walk.tempFolder = QDir::cleanPath(temp->path());
    const qint64 freeBytes = QStorageInfo(walk.tempFolder).bytesAvailable();
    if (freeBytes < CArchiveBudget::kFloorBytes) {
        LogAlmostFull(walk.tempFolder, walk.docPath);
        // Not done: an archive on disk keeps its cache entry and is tried again at its
        // next report; a nested one has its container walked again.
        if (nested) {
            ForgetArchiveItem(item);
        }
        return true;
    }
    walk.budget = item.budget
                      ? item.budget
                      : std::make_shared<CArchiveBudget>(CArchiveBudget::LimitFor(freeBytes));
    int state = 0;
    {
        QMutexLocker lock(m_pMutex);
        state = CompareFileStat(fileId, item.modifyTime, item.size);
    }
    if (state == 0 && !force) {
        RemoveTempFile(item.path, item.removeWhenDone);
        return true;
    }
    temp->setAutoRemove(false);  // the members' documents remove their files
    const auto finish = std::make_shared<IndexerArchiveFinal>();
    walk.token = MakeArchiveToken(item, fileId, finish);
    {
        const WalkFolderKeeper keeper(walk.tempFolder);
        WalkArchive(walk, state);
    }
    if (state != 0) {
        finish->own = RecordArchiveEntry(MakeArchiveDoc(walk, item.size, walk.listing.trimmed()));
    }
    // Also without an entry: handed on, it keeps the outer archive waiting.
    finish->own.archive = item.archive;
    walk.token.reset();  // from here on the last member written queues the final entry
    if (state == 2 && walk.complete) {
        DeleteLeftMembers(fileId, walk);
    }
    RemoveTempFile(item.path, item.removeWhenDone);
    return true;
}

// The archive's token. The action runs on the thread that lets go last (a queue
// consumer among them): it takes no lock and waits for no room. Tokens live only
// in the indexer's work items, all destroyed before the indexer's other members,
// and while the indexer stops they only forget. An archive whose final entry is
// still to come counts as busy, so the indexer is not idle before it is queued.
CompletionTokenPtr CIndexer::MakeArchiveToken(const _tag_SX_PACFILE_DATA& item, qint64 archiveId,
                                              const std::shared_ptr<IndexerArchiveFinal>& finish) {
    const CompletionTokenPtr outer = item.archive;
    ++m_nArchiveBusy;
    auto token = std::make_shared<CCompletionToken>([this, archiveId, outer, finish](bool ok) {
        FinishArchive(ok, archiveId, outer, *finish);
    });
    finish->token = token;
    ChainArchiveWalk(archiveId, token, finish);
    return token;
}

// Two reports of one archive (a walk and a sync of the same folder) may walk it at
// once, and either may post a member the other finds recorded and skips: the
// later walk finds the members the earlier one recorded but has not written yet,
// and the earlier walk may reach a member the later one posted first. Each walk's
// token holds only the members it posted, so neither may queue the final entry
// alone, or a commit could hold the archive as done without a member. The later
// walk's final entry waits for the earlier walk, and the earlier walk hands its
// own final entry on to it instead of queuing it.
void CIndexer::ChainArchiveWalk(qint64 archiveId, const CompletionTokenPtr& token,
                                const std::shared_ptr<IndexerArchiveFinal>& finish) {
    QMutexLocker lock(&m_archiveWalksMutex);
    if (const std::shared_ptr<IndexerArchiveFinal> earlier =
            m_archiveWalks.value(archiveId).lock()) {
        // Held here, the earlier token cannot run its action while it is chained.
        if (const CompletionTokenPtr earlierToken = earlier->token.lock()) {
            earlierToken->HoldUntilDone(token);
            earlier->later = finish;
        }
    }
    m_archiveWalks.insert(archiveId, finish);
    if (m_archiveWalks.size() > kArchiveWalksPruneSize) {
        for (auto it = m_archiveWalks.begin(); it != m_archiveWalks.end();) {
            it = it.value().expired() ? m_archiveWalks.erase(it) : std::next(it);
        }
    }
}

void CIndexer::FinishArchive(bool succeeded, qint64 archiveId, const CompletionTokenPtr& outer,
                             IndexerArchiveFinal& finish) {
    if (!succeeded || m_bStop) {
        ForgetFileStat(archiveId);
        // The outer archives' final entries must not be written either: this walk's
        // and that of the walk that handed its entry on.
        MarkFailed(outer);
        MarkFailed(finish.handedOn.archive);
    } else {
        const auto isWork = [](const _tag_SX_DOCFILE_DATA& entry) {
            return entry.type != static_cast<qint32>(IndexWorkItemType::NoWork);
        };
        const _tag_SX_DOCFILE_DATA& entry = isWork(finish.own) ? finish.own : finish.handedOn;
        if (finish.later) {
            finish.later->handedOn = entry;  // queued once the later walk's members are written
        } else if (isWork(entry)) {
            m_pIndexQueue->PushFront(entry, false);
        }
    }
    --m_nArchiveBusy;
}

boost::shared_ptr<CDocFile> CIndexer::MakeArchiveDoc(const IndexerArchiveWalk& walk, qint64 size,
                                                     const QString& text) {
    const _tag_SX_PACFILE_DATA& item = *walk.item;
    const bool nested = !item.parentPath.isEmpty();
    return boost::shared_ptr<CDocFile>(new CDocFile(
        walk.docPath, item.modifyTime, size, text, 0, nested ? item.containerPath : QString(),
        nested ? item.parentPath : QString(), nested ? item.archiveIndex : -1));
}

void CIndexer::WalkArchive(IndexerArchiveWalk& walk, int state) {
    const _tag_SX_PACFILE_DATA& item = *walk.item;
    std::unique_ptr<CArchiveReader> reader;
    try {
        const ArchiveFormat format = CArchiveReader::FormatFromExtension(SuffixOf(item.path));
        if (item.content.empty()) {
            reader.reset(new CArchiveReader(item.path, format));
        } else {
            const QByteArray bytes(reinterpret_cast<const char*>(item.content.data()),
                                   int(item.content.size()));
            reader.reset(new CArchiveReader(bytes, format, QFileInfo(item.path).fileName()));
        }
        if (state == 1) {
            // A new archive is written first, so its members can name it as container.
            UpdateNow(MakeArchiveDoc(walk, 0, QString()));
        }
    } catch (const std::exception& error) {
        IndexerLog(__LINE__, QStringLiteral("Exception %1. File %2.")
                                 .arg(QString::fromUtf8(error.what()), walk.docPath));
        return;
    }
    WalkMembers(*reader, walk);
}

void CIndexer::WalkMembers(const CArchiveReader& reader, IndexerArchiveWalk& walk) {
    std::vector<IndexerArchiveMember> toFolder;
    for (const CArchiveItem& entry : reader.GetItems()) {
        if (m_bStop) {
            break;
        }
        if (entry.isDir) {
            continue;
        }
        const int listIndex = walk.listed++;
        walk.listing += entry.path + "\n";
        const QString memberDoc = JoinPath(walk.docPath, entry.path, false);
        walk.memberIds.insert(GetPathFileId(memberDoc));
        IndexerArchiveMember member{entry, QString(), listIndex};
        if (!ConsiderMember(walk, member, memberDoc)) {
            continue;
        }
        if (IsArchiveExt(SuffixOf(entry.path)) &&
            qint64(entry.size) < m_pArchiveQueue->FreeSpace()) {
            PushNestedFromMemory(reader, walk, member, memberDoc);
            continue;
        }
        toFolder.push_back(member);
    }
    walk.complete = !m_bStop && ExtractMembers(reader, walk, toFolder);
}

// Whether a listed member is to be extracted: a regular file with a safe path
// whose type is indexed there, changed since it was indexed, whose temporary file
// stays inside the temporary folder and that fits what is left of the tree's
// budget (it is drawn from it).
bool CIndexer::ConsiderMember(const IndexerArchiveWalk& walk, IndexerArchiveMember& member,
                              const QString& memberDoc) {
    const CArchiveItem& entry = member.entry;
    if (!entry.IsExtractable()) {
        return false;
    }
    const QString suffix = SuffixOf(entry.path);
    const bool isArchive = IsArchiveExt(suffix);
    if (isArchive && walk.item->depth >= kMaxArchiveDepth) {
        IndexerLog(__LINE__,
                   QStringLiteral("Archive nested too deep, ignore file [%1].").arg(memberDoc));
        return false;
    }
    if (!CIndexRuleMgr::Instance()->IsFileIndexed(suffix, memberDoc)) {
        return false;
    }
    {
        QMutexLocker lock(m_pMutex);
        if (CompareFileStat(GetPathFileId(memberDoc), entry.lastWriteTime, qint64(entry.size)) ==
            0) {
            return false;
        }
    }
    if (qint64(entry.size) > kLargeMemberBytes && !isArchive) {
        return false;
    }
    member.tempFile = JoinPath(walk.tempFolder, entry.path, false);
    if (!IsPathPrefix(walk.tempFolder, member.tempFile) || member.tempFile == walk.tempFolder) {
        return false;
    }
    if (walk.budget->Draw(qint64(entry.size))) {
        return true;
    }
    if (walk.budget->TakeFirstRefusal()) {
        IndexerLog(__LINE__,
                   QStringLiteral("Archive [%1] would extract more than its budget of %2 "
                                  "bytes, ignore file [%3] and the others that do not fit.")
                       .arg(walk.containerPath, QString::number(walk.budget->Limit()), memberDoc));
    }
    return false;
}

_tag_SX_PACFILE_DATA CIndexer::MakeNestedItem(const IndexerArchiveWalk& walk,
                                              const IndexerArchiveMember& member) {
    _tag_SX_PACFILE_DATA nested;
    nested.removeWhenDone = true;
    nested.modifyTime = member.entry.lastWriteTime;
    nested.size = qint64(member.entry.size);
    nested.path = member.tempFile;
    nested.containerPath = walk.containerPath;
    nested.parentPath = walk.docPath;
    nested.memberPath = member.entry.path;
    nested.archiveIndex = member.listIndex;
    nested.force = false;
    nested.depth = walk.item->depth + 1;
    nested.archive = walk.token;
    nested.budget = walk.budget;
    return nested;
}

// A nested archive that cannot be read is skipped, and the walk goes on with the
// other members; the archive is then not held as done, so it is walked again.
void CIndexer::PushNestedFromMemory(const CArchiveReader& reader, const IndexerArchiveWalk& walk,
                                    const IndexerArchiveMember& member, const QString& memberDoc) {
    QByteArray bytes;
    try {
        bytes =
            reader.ExtractToMemory(member.entry.index, qMax<qint64>(qint64(member.entry.size), 1));
    } catch (const std::exception& error) {
        IndexerLog(__LINE__, QStringLiteral("Exception %1. File %2")
                                 .arg(QString::fromUtf8(error.what()), memberDoc));
        MarkFailed(walk.token);
        return;
    }
    if (!bytes.isEmpty()) {
        _tag_SX_PACFILE_DATA nested = MakeNestedItem(walk, member);
        nested.removeWhenDone = false;  // no file: its bytes travel in the item
        nested.content.assign(bytes.constBegin(), bytes.constEnd());
        nested.weight = bytes.size();
        m_pArchiveQueue->PushFront(nested, false);
    }
}

// Writes the chosen members in one pass, each once it fits the tree's batch
// window, and posts each as soon as it is written. A member that fails alone is
// logged and skipped; a failure of the archive ends the pass (what was written
// before it stays), and so does a window that stays full: the archive is then
// walked again at its next report.
bool CIndexer::ExtractMembers(const CArchiveReader& reader, const IndexerArchiveWalk& walk,
                              const std::vector<IndexerArchiveMember>& members) {
    std::vector<int> indices;
    std::map<int, const IndexerArchiveMember*> byIndex;
    for (const IndexerArchiveMember& member : members) {
        indices.push_back(member.entry.index);
        byIndex[member.entry.index] = &member;
    }
    bool admitted = true;
    const auto admit = [&](const CArchiveItem& entry) {
        admitted = walk.budget->EnterWindow(qint64(entry.size), m_bStop);
        return admitted;
    };
    const auto done = [&](const CArchiveItem& entry, const QString& path, const QString& error) {
        if (!path.isEmpty()) {
            PostMember(walk, *byIndex.at(entry.index));
            return;
        }
        walk.budget->LeaveWindow(qint64(entry.size));
        IndexerLog(__LINE__, QStringLiteral("Cannot extract file [%1]: %2.")
                                 .arg(JoinPath(walk.docPath, entry.path, false), error));
        // The archive is not held as done without a member that may yet be read:
        // it is walked again at its next report.
        if (!IsMembersOwnFailure(walk.tempFolder, entry, error)) {
            MarkFailed(walk.token);
        }
    };
    try {
        if (!indices.empty()) {
            reader.ExtractEachToFolder(walk.tempFolder, indices, admit, done);
        }
    } catch (const std::exception& error) {
        IndexerLog(__LINE__, QStringLiteral("Exception %1").arg(QString::fromUtf8(error.what())));
        MarkFailed(walk.token);  // the members not reached yet are still to be read
        return false;
    }
    if (!admitted && !m_bStop) {
        IndexerLog(__LINE__, QStringLiteral("Members of [%1] are not indexed in time, ignore the "
                                            "rest of it for now.")
                                 .arg(walk.docPath));
        MarkFailed(walk.token);
    }
    return admitted;
}

// Posts a written member. A document's release deletes its file and gives its
// bytes back to the window; a nested archive leaves the window at once (its file
// stays until its own walk, which may need the worker a full window would hold).
void CIndexer::PostMember(const IndexerArchiveWalk& walk, const IndexerArchiveMember& member) {
    const ArchiveBudgetPtr budget = walk.budget;
    const qint64 bytes = qint64(member.entry.size);
    if (m_bStop) {
        RemoveTempFile(member.tempFile, true);
        budget->LeaveWindow(bytes);
        MarkFailed(walk.token);  // not indexed: the archive is not done either
        return;
    }
    if (IsArchiveExt(SuffixOf(member.entry.path))) {
        budget->LeaveWindow(bytes);
        m_pArchiveQueue->PushFront(MakeNestedItem(walk, member), true);
        return;
    }
    boost::shared_ptr<CDocFile> doc(
        new CDocFile(member.tempFile, member.entry.lastWriteTime, walk.containerPath, walk.docPath,
                     member.entry.path, member.listIndex, true, true),
        [budget, bytes](CDocFile* released) {
            delete released;
            budget->LeaveWindow(bytes);
        });
    PostChange(doc, true, walk.token);
}

// Members the index holds for this archive that its new listing lacks, with
// everything nested in them, are deleted from the index and the cache.
void CIndexer::DeleteLeftMembers(qint64 archiveId, const IndexerArchiveWalk& walk) {
    const QString drive = GetPathDevice(walk.containerPath);
    const QSharedPointer<CIndex> index = GetIndex(drive);
    QHash<qint64, qint64> parents;
    if (!index || !index->LoadParents(parents)) {
        return;
    }
    QHash<qint64, QVector<qint64>> children;
    for (auto it = parents.constBegin(); it != parents.constEnd(); ++it) {
        children[it.value()] << it.key();
    }
    QVector<qint64> gone;
    for (const qint64 id : children.value(archiveId)) {
        if (!walk.memberIds.contains(id)) {
            gone << id;
        }
    }
    QSet<qint64> seen(gone.begin(), gone.end());
    for (int i = 0; i < gone.size(); ++i) {
        // The members of a nested archive that left go too (each once).
        for (const qint64 child : children.value(gone[i])) {
            if (!seen.contains(child)) {
                seen.insert(child);
                gone << child;
            }
        }
    }
    QMutexLocker lock(m_pMutex);
    ApplyForgottenFileStats();
    for (const qint64 id : gone) {
        _tag_SX_DOCFILE_DATA work;
        work.indexKey = drive;
        work.type = static_cast<qint32>(IndexWorkItemType::DeleteFile);
        work.fileId = id;
        m_pIndexQueue->PushBack(work, false);
        m_fileStats.remove(id);
    }
}
