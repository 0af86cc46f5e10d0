// The remote-search client of one address; see the header.
#include "grpc/gRpcRemoteSearch.h"

#include "front/RemoteSearchFactory.h"
#include "grpc/gRpcSearchClient.h"
#include "search/SearchCallBack.h"

namespace {

constexpr std::chrono::seconds kConnectWait(5);
// Counted from the end of the failed wait: a lookup at 0 s that fails at 5 s makes lookups answer
// false until 10 s, and the next one after that waits again.
constexpr std::chrono::seconds kFailedPause(5);

grpc::ChannelArguments ChannelArguments() {
    grpc::ChannelArguments arguments;
    arguments.SetCompressionAlgorithm(GRPC_COMPRESS_GZIP);
    arguments.SetInt("grpc.max_connection_idle_ms", 600000);
    arguments.SetInt("grpc.max_connection_age_ms", 1800000);
    arguments.SetInt("grpc.max_connection_age_grace_ms", 600000);
    arguments.SetInt("grpc.min_reconnect_backoff_ms", 5000);
    arguments.SetInt("grpc.max_reconnect_backoff_ms", 10000);
    // Has to stay above the shortest ping interval the server accepts, 15 s in CSxGrpcService.
    arguments.SetInt("grpc.keepalive_time_ms", 20000);
    arguments.SetInt("grpc.keepalive_timeout_ms", 5000);
    arguments.SetInt("grpc.keepalive_permit_without_calls", 1);
    // gRPC takes in at most 4 MiB per message by default, so longer document texts would fail
    // without this.
    arguments.SetMaxReceiveMessageSize(CgRpcSearchClient::kMaxReceivedBytes);
    return arguments;
}

}  // namespace

// The two cache limits have different units: records are inserted at the default cost of 1, so
// theirs counts entries, while texts are inserted with their size in bytes.
CgRpcRemoteSearch::CgRpcRemoteSearch(const QString& address)
    : m_address(address), m_records(kMaxRecords), m_texts(kTextBudgetBytes) {}

CgRpcRemoteSearch::~CgRpcRemoteSearch() = default;

void CgRpcRemoteSearch::Install() {
    SetRemoteSearchFactory([](const QString& address) {
        return QSharedPointer<CgRpcRemoteSearch>::create(address).staticCast<CRemoteSearch>();
    });
}

// Makes the channel on first use and again once it has failed or shut down; an idle or connecting
// one is reused. Creating a channel neither connects nor blocks, so it can be done under the lock.
std::shared_ptr<grpc::Channel> CgRpcRemoteSearch::Channel() {
    QMutexLocker lock(&m_mutex);
    if (m_channel) {
        const grpc_connectivity_state state = m_channel->GetState(false);
        if (state != GRPC_CHANNEL_TRANSIENT_FAILURE && state != GRPC_CHANNEL_SHUTDOWN) {
            return m_channel;
        }
    }
    // The old channel lives on while clients still use it.
    m_channel = grpc::CreateCustomChannel(m_address.toStdString(),
                                          grpc::InsecureChannelCredentials(), ChannelArguments());
    return m_channel;
}

// Blocks for up to kConnectWait, so it is for lookups and not for Search. The lock is dropped
// during the wait; several threads may wait at once, and each that fails sets the pause anew.
bool CgRpcRemoteSearch::EnsureChannel() {
    {
        QMutexLocker lock(&m_mutex);
        // m_failedUntil starts at the clock's epoch, so the first call gets through. The steady
        // clock keeps the pause unaffected by changes of the system time.
        if (std::chrono::steady_clock::now() < m_failedUntil) {
            return false;
        }
    }
    // This copy of the pointer keeps the channel alive if another thread replaces m_channel during
    // the wait.
    const std::shared_ptr<grpc::Channel> channel = Channel();
    if (channel->WaitForConnected(std::chrono::system_clock::now() + kConnectWait)) {
        return true;
    }
    QMutexLocker lock(&m_mutex);
    m_failedUntil = std::chrono::steady_clock::now() + kFailedPause;
    return false;
}

void CgRpcRemoteSearch::Search(uint libraryId, const QString& pattern, const QString& names,
                               const QString& exts, int searchType, bool inverse,
                               quint64 passwordHash, ISearchCallBack* callback) {
    const qint64 searchId = callback->GetSearchId();
    // The running search of the same id stops first and reports nothing more.
    m_searches.Retire(searchId);
    // Takes the channel without EnsureChannel, which could block the caller; the client waits for
    // the connection on its own thread.
    auto client = std::make_unique<CgRpcSearchClient>(Channel());
    client->Search(pattern, libraryId, exts, names, searchType, inverse, passwordHash, callback);
    // Entered only after its thread has started: once in the cache it can be retired by another
    // thread, and ReapLocked deletes a retired client that is not running.
    m_searches.Insert(searchId, std::move(client));
}

bool CgRpcRemoteSearch::Registe(uint libraryId, const QString& password, QString& libraryName) {
    if (!EnsureChannel()) {
        return false;
    }
    CgRpcSearchClient client(Channel());
    return client.Registe(libraryId, password, libraryName);
}

// EnsureChannel comes before the cache, so even a cached record is answered only while the address
// can be reached.
bool CgRpcRemoteSearch::Record(qint64 fileId, SearchFileInfo& info) {
    if (!EnsureChannel()) {
        return false;
    }
    info = SearchFileInfo();
    info.archiveIndex = -1;
    {
        QMutexLocker lock(&m_mutex);
        // The pointer belongs to the cache, and an insert on another thread may delete its object,
        // so the record is copied while the lock is held.
        if (const SearchFileInfo* cached = m_records.object(fileId)) {
            info = *cached;
            return true;
        }
    }
    // Two threads that miss the same id may both ask the server; the later insert simply replaces
    // the earlier one.
    CgRpcSearchClient client(Channel());
    if (!client.GetInfo(fileId, info)) {
        return false;
    }
    QMutexLocker lock(&m_mutex);
    // The cache owns the new object. Records of zeros are stored as well, so a file the server
    // does not serve costs one call and not one per question; a failed call stores nothing and is
    // tried again.
    m_records.insert(fileId, new SearchFileInfo(info));
    return true;
}

// take gets a local copy and runs without the lock. The caller's output stays untouched when the
// result is false.
template <class Take>
bool CgRpcRemoteSearch::WithFound(qint64 fileId, Take take) {
    SearchFileInfo record;
    if (!Record(fileId, record) || !Found(record)) {
        return false;
    }
    take(record);
    return true;
}

// Unlike the lookups through WithFound, this one fills info even with a record that does not count
// as found, and then answers false.
bool CgRpcRemoteSearch::GetFileInfo(qint64 fileId, SearchFileInfo& info) {
    SearchFileInfo record;
    if (!Record(fileId, record)) {
        return false;
    }
    info = record;
    return Found(record);
}

// Needs no Found check, since a record of zeros has containerId 0.
bool CgRpcRemoteSearch::IsInContainer(qint64 fileId) {
    SearchFileInfo record;
    return Record(fileId, record) && record.containerId != 0;
}

bool CgRpcRemoteSearch::GetArchiveIndex(qint64 fileId, int& index) {
    return WithFound(fileId, [&](const SearchFileInfo& record) { index = record.archiveIndex; });
}

bool CgRpcRemoteSearch::GetFileSize(qint64 fileId, qint64& size) {
    return WithFound(fileId, [&](const SearchFileInfo& record) { size = record.size; });
}

// The flag is ignored because a record holds a single path.
bool CgRpcRemoteSearch::GetFilePath(qint64 fileId, QString& path, bool) {
    return WithFound(fileId, [&](const SearchFileInfo& record) { path = record.path; });
}

bool CgRpcRemoteSearch::GetModifyTime(qint64 fileId, qint64& time) {
    return WithFound(fileId, [&](const SearchFileInfo& record) { time = record.modifyTime; });
}

// Uses two records, the file's and then its container's, so it may take two calls. The left side
// of && must run first, as it sets the containerId that the right side looks up; containerId stays
// set if the path lookup fails.
bool CgRpcRemoteSearch::GetContainer(qint64 fileId, qint64& containerId, QString& containerPath,
                                     bool fullPath) {
    return WithFound(fileId,
                     [&](const SearchFileInfo& record) { containerId = record.containerId; }) &&
           GetFilePath(containerId, containerPath, fullPath);
}

bool CgRpcRemoteSearch::GetRootContainer(qint64 fileId, qint64&, QString&, bool) {
    SearchFileInfo record;
    return Record(fileId, record) && !record.path.isEmpty();
}

bool CgRpcRemoteSearch::GetFileText(qint64 fileId, QString& text) {
    if (!EnsureChannel()) {
        return false;
    }
    text.clear();
    {
        QMutexLocker lock(&m_mutex);
        // An empty text is cached too, at cost 1, and answers false without another call.
        if (const QString* cached = m_texts.object(fileId)) {
            text = *cached;
            return !text.isEmpty();
        }
    }
    CgRpcSearchClient client(Channel());
    // Only a reply with code 0 is cached. The cost is two bytes per QChar, so a text of 1,000
    // characters counts as 2,000.
    if (client.GetText(fileId, text)) {
        QMutexLocker lock(&m_mutex);
        // Counted by its bytes; a text above the whole budget is not kept.
        m_texts.insert(fileId, new QString(text), qMax(1, text.size() * int(sizeof(QChar))));
    }
    return !text.isEmpty();
}

// Not cached: the snippet depends on the pattern and search type as well as the file.
bool CgRpcRemoteSearch::GetSnippet(qint64 fileId, const QString& pattern, int searchType,
                                   QString& snippet) {
    if (!EnsureChannel()) {
        return false;
    }
    CgRpcSearchClient client(Channel());
    return client.GetSnippet(fileId, pattern, searchType, snippet);
}
