// The search manager; see the header.
#include "front/SearchMgr.h"

#include <QDir>
#include <QTimer>
#include <mutex>
#include <thread>

#include "DocFile.h"
#include "front/Hash64.h"
#include "front/IndexLoader.h"
#include "front/LoaderSettings.h"
#include "front/MsgLoop.h"
#include "front/RemoteSearch.h"
#include "front/RemoteSearchFactory.h"
#include "front/SearchRelay.h"
#include "library/LibraryFile.h"
#include "log/Logger.h"
#include "rules/IndexRuleMgr.h"
#include "search/FilterList.h"
#include "search/Search.h"
#include "store/IndexFormat.h"
#include "store/IndexStat.h"
#include "system/SystemUtil.h"
#include "thread/WorkerThread.h"

namespace {

// The check timer's interval; its slot has nothing to do yet.
constexpr int kCheckIntervalMs = 60000;
// A folder of up to this many characters ("/") stands for its whole volume.
constexpr int kVolumeRootChars = 3;
// Bound of the wait for the loading thread when the manager goes.
constexpr int kLoadingEndWaitMs = 60000;

// The word segmentation and extraction warm-up, once per process, on a thread
// of its own so that the first search does not pay for it.
void WarmUpOnce() {
    static std::once_flag once;
    // The inner thread is detached, so neither the constructor nor the destructor waits for the
    // warm-up.
    std::call_once(once, [] {
        std::thread([] {
            CSearch::Init();
            CDocFile::Initialize();
        }).detach();
    });
}

// The deleter of the shared indexes. The last reference may go on any thread, while deleteLater
// leaves the deletion to the event loop of the thread the object lives in.
void DeleteLater(CSearch* search) {
    search->deleteLater();
}

}  // namespace

CSearchMgr::CSearchMgr()
    : QThread(nullptr),
      m_qstrIndexDir(GetIndexFolder()),
      m_spIndexStat(new CIndexStat(IndexStatKindIndex)),
      m_lookup(m_mapSearch, PathDevice),
      m_sdk(m_mapSearch, [this](const qint64& fileId, QString& path) {
          // The programming interface finds a file's volume through the manager's own look-up and
          // so uses the answers m_lookup has cached. The lambda holds this, and m_sdk holds a
          // reference to m_mapSearch, so neither may outlive the manager.
          return GetFilePath(fileId, path, true);
      }) {
    m_pTimerCheck = new QTimer(this);
    connect(m_pTimerCheck, &QTimer::timeout, this, &CSearchMgr::onCheckNewDB);
    // The counter runs this check after the last finish report, on the thread that made the
    // report, with its mutex released.
    m_counter.SetIdleCheck([this] { return IsIndexIdle(); });
    WarmUpOnce();
}

CSearchMgr::~CSearchMgr() {
    m_pTimerCheck->stop();
    // The loading thread fills m_mapSearch and the libraries, so it is waited for before they are
    // taken down; the steps below then also reach the indexes it added last.
    if (!wait(kLoadingEndWaitMs)) {
        SX_LOG(QString("Index loading did not end in time."));
    }
    // Searches are told to stop before the indexes close, since a running search still reads its
    // index.
    CancelAll();
    Close();
    // The indexes go before the relays their stopped searches may still call.
    m_libraries.Load({}, {}, PathDevice);
    // Emptied after the libraries, which were built from the same indexes and hold references of
    // their own; an index goes when its last reference does.
    m_mapSearch.TakeAll();
}

// Gives the device that serves as key in m_mapSearch. Folders, libraries and look-ups share this
// one function, so that a path and the index of its volume meet under the same text.
QString CSearchMgr::PathDevice(const QString& path) {
    return CIndexRuleMgr::GetVolumeSource().pathDevice(path);
}

bool CSearchMgr::Start(CMsgLoop* msgLoop) {
    m_pMsgLoop = msgLoop;
    // A null loop is allowed: there is then no window, the counter keeps counting without showing
    // texts, and GetSearchId falls back to the manager's own address.
    m_pUiCallBack = msgLoop == nullptr ? nullptr : msgLoop->GetUiCallBack();
    m_counter.SetTargets(m_pUiCallBack, m_pMsgLoop);
    if (msgLoop != nullptr) {
        // Direct connections run the slots on the thread that emits the signal instead of queueing
        // them for the manager's thread. The slots therefore touch only m_counter, which has its
        // own mutex.
        connect(msgLoop, &CMsgLoop::msgASearchFinish, this, &CSearchMgr::onASearchFinish,
                Qt::DirectConnection);
        connect(msgLoop, &CMsgLoop::msgRowCount, this, &CSearchMgr::onAddRow, Qt::DirectConnection);
    }
    for (const SRuleVolume& volume : CIndexRuleMgr::GetVolumeSource().mountedVolumes()) {
        SX_LOG(QString("Mounted volume %1 on %2.").arg(volume.qstrDevice, volume.qstrRootPath));
    }
    // Returns at once while run loads the indexes on the new thread; the true below says that
    // loading was started, not that it succeeded.
    start(QThread::InheritPriority);
    return true;
}

void CSearchMgr::run() {
    // This body runs on the loading thread, whereas thread() names the thread the manager object
    // lives in; the loader is given the latter.
    CIndexLoader loader(m_mapSearch, this, m_qstrIndexDir, *m_spIndexStat, m_pMsgLoop,
                        m_pUiCallBack, thread());
    if (!loader.Load()) {
        return;
    }
    // The libraries are built from a snapshot of the drive indexes, so they must come after
    // loader.Load; built earlier they would find no drives. When Load fails, neither the libraries
    // nor Finish is reached.
    LoadLibraries();
    loader.Finish();
}

void CSearchMgr::StartCheckTimer() {
    // A QTimer can be started only from the thread it lives in, so this must not be called
    // directly from run.
    m_pTimerCheck->start(kCheckIntervalMs);
}

void CSearchMgr::onCheckNewDB() {}

CSearchRelay* CSearchMgr::NewWindowSearch() {
    // Begin comes first because the relay carries the generation number for its whole life. From
    // this moment the reports of the previous window search are stale.
    const quint64 generation = m_counter.Begin();
    QSharedPointer<CSearchRelay> relay(new CSearchRelay(m_counter, GetSearchId(), generation));
    std::lock_guard<std::mutex> lock(m_mutexRelays);
    // m_relays keeps a reference, so the plain pointer returned stays valid after this function
    // ends, also for a stopped search that still reports.
    m_relays << relay;
    return relay.data();
}

QSharedPointer<CSearch> CSearchMgr::LoadDrive(const QString& device) {
    SX_LOG(QString("Load index for drive %1.").arg(device));
    QSharedPointer<CSearch> search(new CSearch(device, m_qstrIndexDir, this), DeleteLater);
    // The index enters the map only after it has loaded, so other threads never find a half-loaded
    // one. On failure the caller gets null and the object is released through DeleteLater.
    if (!search->Load()) {
        SX_LOG(QString("Load drive %1 index failed.").arg(device));
        return QSharedPointer<CSearch>();
    }
    m_mapSearch.Insert(device, search);
    SX_LOG(QString("Load drive %1 index successful.").arg(device));
    return search;
}

void CSearchMgr::SearchIndexes(const QList<QSharedPointer<CSearch>>& indexes,
                               const QString& folders, const QString& pattern, const QString& names,
                               const QString& exts, int searchType, bool inverse,
                               ISearchCallBack* callback) {
    // The number is announced before any search starts. Otherwise a fast index could finish first:
    // the pending count would go from 0 to -1, which counts as the end, and the remaining reports
    // would be dropped. An empty list announces 0, which ends a window search at once.
    callback->OnIndexSearchesStarted(indexes.size());
    for (const QSharedPointer<CSearch>& index : indexes) {
        index->Search(pattern, folders, names, exts, searchType, inverse, callback);
    }
}

void CSearchMgr::Search(const QString& pattern, const QString& dir, const QString& names,
                        const QString& exts, int searchType, bool inverse) {
    CSearchRelay* relay = NewWindowSearch();
    // There are three cases. An empty or match-all folder searches every index without a folder
    // filter, a relative text goes to every index as the filter, and an absolute path selects the
    // one index of its volume.
    const bool everything = dir.isEmpty() || IsMatchAllPattern(dir);
    if (everything || QDir::isRelativePath(dir)) {
        SearchIndexes(m_mapSearch.Indexes(), everything ? QStringLiteral("*") : dir, pattern, names,
                      exts, searchType, inverse, relay);
        return;
    }
    const QString device = PathDevice(dir);
    QSharedPointer<CSearch> index = m_mapSearch.Find(device);
    // The volume may have no index in the map yet, for instance while loading is still going on,
    // so one attempt is made to load it now.
    if (index.isNull()) {
        index = LoadDrive(device);
    }
    if (index.isNull()) {
        // Nothing has been announced yet, so no finish report would ever come; Fail ends the
        // generation and sets the window's status back to 0.
        m_counter.Fail(relay->Generation(), UiText{kTextIndexLoadFailed, {device}});
        return;
    }
    const QString folders = dir.size() > kVolumeRootChars ? dir : QStringLiteral("*");
    SearchIndexes({index}, folders, pattern, names, exts, searchType, inverse, relay);
}

void CSearchMgr::SearchLibrary(uint libraryId, const QString& pattern, const QString& names,
                               const QString& exts, int searchType, bool inverse,
                               ISearchCallBack* callback) {
    QString address;
    quint64 passwordHash = 0;
    // Library 0 stands for no library and is never looked up. A library with an address is
    // searched by its remote client, which also needs the password hash.
    if (libraryId != 0 && GetLibraryAddressAndHash(libraryId, address, passwordHash)) {
        SearchRemote(address, libraryId, passwordHash, pattern, names, exts, searchType, inverse);
        return;
    }
    // A window search is begun only when the caller brings no callback, so a caller with its own
    // leaves the window's current search alone.
    ISearchCallBack* target = callback != nullptr ? callback : NewWindowSearch();
    QList<LibraryDrive> drives;
    if (!m_libraries.GetDrives(libraryId, drives) || drives.isEmpty()) {
        target->OnSearchDone(9);
        return;
    }
    // Announced before the loop for the same reason as in SearchIndexes: the count must stand
    // before the first drive can finish.
    target->OnIndexSearchesStarted(drives.size());
    for (const LibraryDrive& drive : drives) {
        // Each drive carries the library's folders on that volume; any match-all spelling is
        // passed on as "*", the form Search uses as well.
        const QString folders =
            IsMatchAllPattern(drive.folders) ? QStringLiteral("*") : drive.folders;
        drive.search->Search(pattern, folders, names, exts, searchType, inverse, target);
    }
}

int CSearchMgr::GetSearchTime() {
    return m_counter.SearchTime();
}

void CSearchMgr::Cancel(qint64 searchId) {
    for (const QSharedPointer<CSearch>& index : m_mapSearch.Indexes()) {
        index->Cancel(searchId);
    }
    // The indexes are told to stop first; their threads may still be inside a report, and Drop
    // makes such late reports count for nothing.
    m_counter.Drop();
}

void CSearchMgr::CancelAll() {
    for (const QSharedPointer<CSearch>& index : m_mapSearch.Indexes()) {
        index->CancelAll();
    }
    m_counter.Drop();
}

void CSearchMgr::Flush() {
    // The loop works on a copy of the map. Its shared pointers keep each index alive while it is
    // flushed, even if another thread changes the map meanwhile.
    const CDriveIndexMap::Map drives = m_mapSearch.Snapshot();
    for (auto drive = drives.cbegin(); drive != drives.cend(); ++drive) {
        drive.value()->Flush();
        SX_LOG(QString("Flush index %1.").arg(drive.key()));
    }
    // Rows written meanwhile may have changed any cached answer.
    m_lookup.Clear();
}

void CSearchMgr::Close() {
    const CDriveIndexMap::Map drives = m_mapSearch.Snapshot();
    for (auto drive = drives.cbegin(); drive != drives.cend(); ++drive) {
        drive.value()->Close();
        SX_LOG(QString("Close index %1.").arg(drive.key()));
    }
    // The closed indexes stay in the map, but the answers cached from them are forgotten.
    m_lookup.Clear();
}

bool CSearchMgr::TryMergeIdx(const QString& drive) {
    const QSharedPointer<CSearch> index = m_mapSearch.Find(drive);
    // A drive without a loaded index has nothing that could stand in the way of a merge, so it
    // counts as success; FinishMergeIdx treats it the same way.
    return index.isNull() || index->TryMergeIdx();
}

bool CSearchMgr::FinishMergeIdx(const QString& drive) {
    const QSharedPointer<CSearch> index = m_mapSearch.Find(drive);
    if (index.isNull()) {
        return true;
    }
    // The merged index may answer differently.
    m_lookup.Clear();
    return index->FinishMergeIdx();
}

bool CSearchMgr::IsIndexIdle() {
    // The order matters: without a running service the shared state is only what was last written
    // there and is not consulted, and without a mapping there is no block to read. Both count as
    // idle.
    if (!IsProcessRunning(IndexServiceProcessName())) {
        return true;
    }
    if (!m_spIndexStat->IsMapped()) {
        return true;
    }
    // Any state other than done counts as busy, and after a search that leads to the busy message.
    return m_spIndexStat->Block(false)->nState == IndexStatDone;
}

int CSearchMgr::ReadLibraryList(QList<LibraryInfo>& list) {
    return ReadLibraryFile(LibraryFilePath(), list);
}

void CSearchMgr::LoadLibraries() {
    QList<LibraryInfo> list;
    ReadLibraryList(list);
    // The libraries get the indexes loaded at this moment. A drive that LoadDrive adds later is
    // not part of them until this runs again.
    m_libraries.Load(list, m_mapSearch.Snapshot(), PathDevice);
}

bool CSearchMgr::GetLibraries(QList<LibraryInfo>& list) {
    return m_libraries.GetLibraries(list);
}

bool CSearchMgr::GetLibraryInfo(uint libraryId, LibraryInfo& info) {
    return m_libraries.GetLibraryInfo(libraryId, info);
}

bool CSearchMgr::IsRemoteLibrary(uint libraryId) {
    return m_libraries.IsRemoteLibrary(libraryId);
}

bool CSearchMgr::GetLibraryAddress(uint libraryId, QString& address) {
    return m_libraries.GetLibraryAddress(libraryId, address);
}

bool CSearchMgr::GetLibraryAddressAndHash(uint libraryId, QString& address, quint64& passwordHash) {
    return m_libraries.GetLibraryAddressAndHash(libraryId, address, passwordHash);
}

bool CSearchMgr::CheckLibraryPassword(uint libraryId, const quint64& passwordHash) {
    return m_libraries.CheckLibraryPassword(libraryId, passwordHash);
}

bool CSearchMgr::CheckLibraryPasswordText(uint libraryId, const QString& password) {
    // Only the hash is compared, so the text must go through the same Hash64 that produced the
    // stored value.
    return CheckLibraryPassword(libraryId, Hash64(password));
}

QSharedPointer<CRemoteSearch> CSearchMgr::RemoteOf(uint libraryId, bool& remote) {
    QString address;
    // The flag and the pointer are separate answers: true with a null client means a remote
    // library that cannot be reached, while false means the question belongs to the local indexes.
    remote = libraryId != 0 && GetLibraryAddress(libraryId, address);
    return remote ? GetRemoteSearch(address) : QSharedPointer<CRemoteSearch>();
}

// A remote library's question goes to its client (false without one); any other
// to the drive indexes. The client is held by its own reference during the call.
template <class RemoteCall, class LocalCall>
bool CSearchMgr::Route(uint libraryId, RemoteCall remoteCall, LocalCall localCall) {
    bool remote = false;
    const QSharedPointer<CRemoteSearch> client = RemoteOf(libraryId, remote);
    if (remote) {
        // A remote library without a client answers false and leaves the outputs alone. It must
        // not fall back to the local indexes, where the same file id could stand for a different
        // file.
        return !client.isNull() && remoteCall(*client);
    }
    // Local libraries come here too: their files are in the drive indexes, so the library id is no
    // longer needed.
    return localCall(m_lookup);
}

bool CSearchMgr::GetFilePath(const qint64& fileId, QString& path, bool fullPath, uint libraryId) {
    // Both lambdas capture by reference, which is sound because Route runs one of them before it
    // returns and keeps neither. The look-ups below follow the same pattern.
    return Route(
        libraryId,
        [&](CRemoteSearch& client) { return client.GetFilePath(fileId, path, fullPath); },
        [&](CFileLookup& lookup) { return lookup.GetFilePath(fileId, path, fullPath); });
}

bool CSearchMgr::GetFileSize(const qint64& fileId, qint64& size, uint libraryId) {
    return Route(
        libraryId, [&](CRemoteSearch& client) { return client.GetFileSize(fileId, size); },
        [&](CFileLookup& lookup) { return lookup.GetFileSize(fileId, size); });
}

bool CSearchMgr::GetModifyTime(const qint64& fileId, qint64& time, uint libraryId) {
    return Route(
        libraryId, [&](CRemoteSearch& client) { return client.GetModifyTime(fileId, time); },
        [&](CFileLookup& lookup) { return lookup.GetModifyTime(fileId, time); });
}

bool CSearchMgr::GetArchiveIndex(const qint64& fileId, int& index, uint libraryId) {
    return Route(
        libraryId, [&](CRemoteSearch& client) { return client.GetArchiveIndex(fileId, index); },
        [&](CFileLookup& lookup) { return lookup.GetArchiveIndex(fileId, index); });
}

bool CSearchMgr::GetContainer(const qint64& fileId, qint64& containerId, QString& containerPath,
                              bool fullPath, uint libraryId) {
    return Route(
        libraryId,
        [&](CRemoteSearch& client) {
            return client.GetContainer(fileId, containerId, containerPath, fullPath);
        },
        [&](CFileLookup& lookup) {
            return lookup.GetContainer(fileId, containerId, containerPath, fullPath);
        });
}

bool CSearchMgr::IsInContainer(const qint64& fileId, uint libraryId) {
    return Route(
        libraryId, [&](CRemoteSearch& client) { return client.IsInContainer(fileId); },
        [&](CFileLookup& lookup) { return lookup.IsInContainer(fileId); });
}

bool CSearchMgr::GetRootContainer(const qint64& fileId, qint64& rootId, QString& path,
                                  bool fullPath, uint libraryId) {
    return Route(
        libraryId,
        [&](CRemoteSearch& client) {
            return client.GetRootContainer(fileId, rootId, path, fullPath);
        },
        [&](CFileLookup& lookup) {
            return lookup.GetRootContainer(fileId, rootId, path, fullPath);
        });
}

bool CSearchMgr::GetFileInfo(const qint64& fileId, SearchFileInfo& info, uint libraryId) {
    return Route(
        libraryId, [&](CRemoteSearch& client) { return client.GetFileInfo(fileId, info); },
        [&](CFileLookup& lookup) { return lookup.GetFileInfo(fileId, info); });
}

bool CSearchMgr::GetFileText(const qint64& fileId, QString& text, uint libraryId) {
    return Route(
        libraryId, [&](CRemoteSearch& client) { return client.GetFileText(fileId, text); },
        [&](CFileLookup& lookup) { return lookup.GetFileText(fileId, text); });
}

bool CSearchMgr::GetSnippet(const qint64& fileId, const QString& pattern, int searchType,
                            QString& snippet, uint libraryId) {
    return Route(
        libraryId,
        [&](CRemoteSearch& client) {
            return client.GetSnippet(fileId, pattern, searchType, snippet);
        },
        [&](CFileLookup& lookup) {
            return lookup.GetSnippet(fileId, pattern, searchType, snippet);
        });
}

bool CSearchMgr::GetSnippetByPath(const qint64& fileId, const QString& path, const QString& pattern,
                                  int searchType, QString& snippet, uint libraryId) {
    return Route(
        libraryId,
        [&](CRemoteSearch& client) {
            // The path is not sent: the remote side knows the file by its id, and only the local
            // look-up makes use of a path the caller already has.
            return client.GetSnippet(fileId, pattern, searchType, snippet);
        },
        [&](CFileLookup& lookup) {
            return lookup.GetSnippetByPath(fileId, path, pattern, searchType, snippet);
        });
}

void CSearchMgr::CreateRemoteClients() {
    m_libraries.CreateRemoteClients();
}

QSharedPointer<CRemoteSearch> CSearchMgr::GetRemoteSearch(const QString& address) {
    return m_libraries.GetRemoteSearch(address);
}

void CSearchMgr::SearchRemote(const QString& address, uint libraryId, quint64 passwordHash,
                              const QString& pattern, const QString& names, const QString& exts,
                              int searchType, bool inverse) {
    // Begun before the client is looked up, so that a failure is shown under a generation of its
    // own and not under the search it replaces.
    CSearchRelay* relay = NewWindowSearch();
    const QSharedPointer<CRemoteSearch> client = GetRemoteSearch(address);
    if (client.isNull()) {
        // No client for the address: the remote search failed (code 8) and ends.
        UiText text;
        SearchDoneText(8, text);
        m_counter.Fail(relay->Generation(), text);
        return;
    }
    // However many drives the remote side searches, it counts as one search here, so its single
    // finish ends the generation. The announcement must precede Search, because the client may
    // report from another thread at once.
    relay->OnIndexSearchesStarted(1);
    client->Search(libraryId, pattern, names, exts, searchType, inverse, passwordHash, relay);
}

bool CSearchMgr::RegisterRemoteLibrary(const QString& address, uint libraryId,
                                       const QString& password, QString& libraryName) {
    QSharedPointer<CRemoteSearch> client = GetRemoteSearch(address);
    if (client.isNull()) {
        // A client for this call only; the lasting one comes with the next load.
        client = CreateRemoteSearch(address);
    }
    // Reached with null only when no client existed and none could be created for the address.
    if (client.isNull()) {
        return false;
    }
    // The call may wait seconds for the remote side: it runs on a thread of its
    // own while this thread keeps serving its events.
    bool accepted = false;
    // The lambda uses locals by reference, which works only because the constructor returns after
    // the work is done; accepted is final by then. The worker deletes itself. Events served during
    // the wait can call into the manager again, so no mutex may be held here.
    new CWorkerThread(CWorkerThread::DeleteWhenDone, CWorkerThread::WaitInLocalLoop,
                      [&] { accepted = client->Registe(libraryId, password, libraryName); });
    return accepted;
}

qint64 CSearchMgr::GetSearchId() {
    // The address of the window's callback serves as the id: searches of one window share it, so
    // one Cancel reaches them all, and two living windows cannot have the same one.
    const void* identity = m_pUiCallBack != nullptr ? static_cast<const void*>(m_pUiCallBack)
                                                    : static_cast<const void*>(this);
    return qint64(reinterpret_cast<quintptr>(identity));
}

void CSearchMgr::OnResultRows(const QList<CSearchHit>& rows) {
    // Reports that reach the manager itself carry no generation and are booked on the one current
    // at arrival. A relay keeps the number it was made with, which is how late reports of a
    // replaced search are told apart.
    m_counter.AddRows(m_counter.Generation(), rows);
}

void CSearchMgr::OnRowCount(int count) {
    onAddRow(count);
}

void CSearchMgr::OnIndexSearchesStarted(int count) {
    m_counter.Announce(m_counter.Generation(), count);
}

void CSearchMgr::OnIndexSearchFinished() {
    onASearchFinish();
}

void CSearchMgr::OnIndexStatus(const QString& drive, int status) {
    UiText text;
    // A status without a text of its own leaves the status bar as it is. Loading belongs to no
    // search, so the text is shown without a generation.
    if (IndexStatusText(drive, status, text)) {
        m_counter.ShowText(text);
    }
}

void CSearchMgr::OnSearchDone(int code) {
    UiText text;
    if (SearchDoneText(code, text)) {
        // Only shows the text; the counting still ends through the finish reports or Fail.
        m_counter.ShowFor(m_counter.Generation(), text);
    }
}

void CSearchMgr::onASearchFinish() {
    // Serves the message loop's signal as well as OnIndexSearchFinished, so one finished search
    // must come by one of these ways only; counted twice, it would end the search early.
    m_counter.FinishOne(m_counter.Generation());
}

void CSearchMgr::onAddRow(const qint32& rowCount) {
    m_counter.AddRowCount(m_counter.Generation(), rowCount);
}

int CSearchMgr::SearchV3(QVariantMap& data, const QString& pattern, const QString& filterDir,
                         const QString& filterExt, const qint64& lastModifyBegin,
                         const qint64& lastModifyEnd) {
    // The programming interface's calls begin no generation, so they neither replace the window's
    // search nor reset its counters.
    return m_sdk.SearchV3(data, pattern, filterDir, filterExt, lastModifyBegin, lastModifyEnd);
}

int CSearchMgr::GetResultV3(QVariantMap& data, const QString& pattern, const QString& filterDir,
                            const QString& filterExt, const int& limit, const int& offset,
                            const int& order, const qint64& lastModifyBegin,
                            const qint64& lastModifyEnd) {
    return m_sdk.GetResultV3(data, pattern, filterDir, filterExt, limit, offset, order,
                             lastModifyBegin, lastModifyEnd);
}

int CSearchMgr::GetFragmentV3(QVariantMap& data, const qint64& fileId, const QString& pattern) {
    // The back end turns the id into a path through the look-up set in the constructor, then picks
    // the index of that path's volume.
    return m_sdk.GetFragmentV3(data, fileId, pattern);
}

int CSearchMgr::GetFragmentAllV3(QVariantMap& data, const qint64& fileId, const QString& pattern,
                                 int mode, int limit) {
    // mode and limit go on as given; a caller with raw request values clamps them first, as
    // SdkFragmentLimit does for the limit.
    return m_sdk.GetFragmentAllV3(data, fileId, pattern, mode, limit);
}
