// The remote-search service's handlers; see the header.
#include "grpc/gRpcSearchServiceImpl.h"

#include <QByteArray>
#include <chrono>

#include "front/Hash64.h"
#include "grpc/RemoteSearchBackEnd.h"
#include "grpc/gRpcSearchServiceCallback.h"
#include "library/LibraryFile.h"

namespace {

using std::chrono::milliseconds;

// Answers remote callers, who are told apart by network address: the address keys the failed
// checks, the call slots, the running searches and the file ids handed out. Search checks the
// library password, takes a slot and lets RunSearch start the back end, while WaitSearch polls for
// the end, a stop, a cancel or the time limit. The file handlers go through IsServed, which relies
// on what an earlier Search handed to that address. SetStopping ends the waiting loops.
constexpr int kPerPeerCalls = 4;
constexpr int kAllCalls = 16;
constexpr size_t kMaxTextBytes = 1024;
// How often a waiting handler looks whether its peer has gone.
constexpr milliseconds kPollStep(100);
// A refused search ends after this pause, which also slows guessing.
constexpr milliseconds kRefusedPause(300);

milliseconds SearchLimit() {
    bool ok = false;
    const qint64 value = qEnvironmentVariable("SX_REMOTE_SEARCH_LIMIT_MS").toLongLong(&ok);
    // Unset, "abc", "0" and "-5" all give 60000 ms; "500" gives 500 ms.
    return milliseconds(ok && value > 0 ? value : 60000);
}

QString Text(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), int(bytes.size()));
}

std::string Bytes(const QString& text) {
    return text.toUtf8().toStdString();
}

bool InsideFolder(const QString& path, QString folder) {
    if (!folder.endsWith('/')) {
        if (path == folder) {
            return true;
        }
        // The slash keeps a sibling with the same beginning out: "/data/work" must not match
        // "/data/workshop/a.txt", but does match "/data/work/a.txt". The comparison is on text
        // alone and minds case.
        folder += '/';
    }
    return path.startsWith(folder);
}

}  // namespace

CgRpcSearchServiceImpl::CgRpcSearchServiceImpl(IRemoteSearchBackEnd* backEnd)
    : m_backEnd(backEnd),
      m_searchSlots(kPerPeerCalls, kAllCalls),
      m_onlineSlots(kPerPeerCalls, kAllCalls),
      m_searchLimit(SearchLimit()) {}

CgRpcSearchServiceImpl::~CgRpcSearchServiceImpl() = default;

QString CgRpcSearchServiceImpl::PeerAddress(const std::string& peer) {
    QString address = Text(peer);
    address = address.mid(address.indexOf(':') + 1);  // drop "ipv4:" / "ipv6:"
    const int port = address.lastIndexOf(':');
    // The last colon starts a port only when it lies behind the bracket. In "[::1]:50312" the
    // bracket is at 4 and the colon at 5, so "[::1]" remains; in a bare "[::1]" the last colon is
    // at 2 and nothing is cut.
    if (port > 0 && address.indexOf(']') < port) {
        address.truncate(port);
    }
    if (address.startsWith('[') && address.endsWith(']')) {
        address = address.mid(1, address.size() - 2);
    }
    return address;
}

void CgRpcSearchServiceImpl::SetStopping() {
    // Taken so that the flag cannot change between Pause's test and its sleep, which would lose
    // the wake-up. The handler loops also read the flag without this lock, hence the atomic.
    std::lock_guard<std::mutex> lock(m_stopMutex);
    m_stopping = true;
    m_stopChanged.notify_all();
}

void CgRpcSearchServiceImpl::Pause(milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_stopMutex);
    m_stopChanged.wait_for(lock, timeout, [this] { return m_stopping.load(); });
}

bool CgRpcSearchServiceImpl::CheckLibrary(const QString& address, uint libraryId,
                                          quint64 passwordHash) {
    // Tested before the password, so a barred address is refused even with the right one, and its
    // attempts during that time are not counted as further failures.
    if (m_failures.IsBarred(address)) {
        return false;
    }
    if (m_backEnd->CheckLibraryPassword(libraryId, passwordHash)) {
        return true;
    }
    m_failures.Fail(address);
    return false;
}

grpc::Status CgRpcSearchServiceImpl::Registe(grpc::ServerContext* context,
                                             const RemoteSearch::RegisteRequest* request,
                                             RemoteSearch::RegisteReply* reply) {
    const QString address = PeerAddress(context->peer());
    const std::string& passwd = request->library_passwd();
    // A protected text that does not read back is the empty password, which no
    // served library has.
    const quint64 hash =
        passwd.size() > kMaxTextBytes ? 0 : Hash64(UnprotectLibraryPassword(Text(passwd)));
    LibraryInfo info;
    // A wrong password, a barred address and a library without info all give code 10, so the
    // caller cannot tell them apart. Only a failed password check counts against the address.
    if (!CheckLibrary(address, request->library_id(), hash) ||
        !m_backEnd->GetLibraryInfo(request->library_id(), info)) {
        reply->set_code(10);
        return grpc::Status::OK;
    }
    reply->set_library_name(Bytes(info.title));
    return grpc::Status::OK;
}

grpc::Status CgRpcSearchServiceImpl::Online(
    grpc::ServerContext* context, const RemoteSearch::OnlineRequest* request,
    grpc::ServerWriter<RemoteSearch::MessageReply>* writer) {
    const QString address = PeerAddress(context->peer());
    // Kept in a local until the handler returns, so the slot spans the whole open call and not
    // just its start.
    const CCallSlots::Slot slot = m_onlineSlots.Acquire(address);
    if (!slot) {
        return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "too many open Online calls");
    }
    const auto key = qMakePair(address, int(request->client_id()));
    {
        std::lock_guard<std::mutex> lock(m_onlineMutex);
        m_online.insert(key, writer);
    }
    // A stopping service wakes Pause at once; a cancelled call is noticed at the next 100 ms step.
    while (!context->IsCancelled() && !m_stopping) {
        Pause(kPollStep);
    }
    std::lock_guard<std::mutex> lock(m_onlineMutex);
    // A later Online call with the same address and client id replaces the entry. The older
    // handler must then leave it alone, or it would remove the stream of the newer one.
    if (m_online.value(key) == writer) {
        m_online.remove(key);
    }
    return grpc::Status::OK;
}

grpc::Status CgRpcSearchServiceImpl::Search(grpc::ServerContext* context,
                                            const RemoteSearch::SearchRequest* request,
                                            grpc::ServerWriter<RemoteSearch::SearchReply>* writer) {
    const QString address = PeerAddress(context->peer());
    // Lengths come before the password check, so an oversized request is refused without counting
    // as a failed check.
    if (request->search_pattern().size() > kMaxTextBytes ||
        request->search_exts().size() > kMaxTextBytes ||
        request->search_names().size() > kMaxTextBytes) {
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "pattern or filter too long");
    }
    if (!CheckLibrary(address, request->library_id(), request->library_passwd_hash())) {
        RemoteSearch::SearchReply last;
        last.set_code(10);
        writer->WriteLast(last, grpc::WriteOptions());
        Pause(kRefusedPause);
        return grpc::Status::OK;
    }
    // Taken after the password check, so refused callers sitting out their pause use up no search
    // slots.
    const CCallSlots::Slot slot = m_searchSlots.Acquire(address);
    if (!slot) {
        return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "too many running searches");
    }
    return RunSearch(context, *request, writer, address);
}

grpc::Status CgRpcSearchServiceImpl::RunSearch(
    grpc::ServerContext* context, const RemoteSearch::SearchRequest& request,
    grpc::ServerWriter<RemoteSearch::SearchReply>* writer, const QString& address) {
    const CHandedFiles::Grant grant{request.library_id(), request.library_passwd_hash()};
    // The service draws its own id for the back end. The peer's search_id serves only as a key
    // together with the address, so two peers may use the same number without touching each
    // other's search.
    auto callback = std::make_shared<CgRpcSearchServiceCallback>(CPeerSearches::NextSearchId(),
                                                                 writer, &m_handed, address, grant);
    // Registered before the search starts, so that a SearchCancel arriving right away can find it.
    const CPeerSearches::Callback replaced =
        m_searches.Replace(address, request.search_id(), callback);
    if (replaced) {
        // Stop wakes the older call's handler, which then ends with CANCELLED; CancelSearch tells
        // the back end to end the work itself.
        replaced->Stop();
        m_backEnd->CancelSearch(replaced->GetSearchId());
    }
    // The back end gets a plain pointer, which is why the callback must outlive this handler.
    // Reports may come in before this call returns; WaitSearch then finds the finished state at
    // once.
    m_backEnd->SearchLibrary(request.library_id(), Text(request.search_pattern()),
                             Text(request.search_names()), Text(request.search_exts()),
                             request.search_type(), request.search_invert(), callback.get());
    const grpc::Status status = WaitSearch(context, *callback);
    // The callback goes along with the key, because a newer search may hold that key by now.
    m_searches.Remove(address, request.search_id(), callback);
    // Must come before the return: the writer belongs to the call, and index searches may still be
    // reporting. Retire then takes over a reference, as the local one ends here.
    callback->Close(context);
    CgRpcSearchServiceCallback::Retire(callback);
    return status;
}

grpc::Status CgRpcSearchServiceImpl::WaitSearch(grpc::ServerContext* context,
                                                CgRpcSearchServiceCallback& callback) {
    // The limit counts from the moment SearchLibrary has returned, on a clock that changes of the
    // system time do not move.
    const auto deadline = std::chrono::steady_clock::now() + m_searchLimit;
    // A finished search wins over the tests below: if the last message went out just as the
    // deadline passed, the call still ends with OK. The deadline is looked at once per step, so a
    // search can overrun it by about 100 ms.
    while (!callback.WaitDone(kPollStep)) {
        grpc::Status status;
        if (callback.IsStopped()) {
            status = grpc::Status(grpc::StatusCode::CANCELLED, "replaced or cancelled");
        } else if (context->IsCancelled() || m_stopping) {
            status = grpc::Status::CANCELLED;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            status = grpc::Status(grpc::StatusCode::DEADLINE_EXCEEDED, "search time limit");
        } else {
            continue;
        }
        // Reached on a stop, a cancel or the time limit, not after a normal end. Without it the
        // index searches would go on working for a call that is over.
        m_backEnd->CancelSearch(callback.GetSearchId());
        return status;
    }
    return grpc::Status::OK;
}

grpc::Status CgRpcSearchServiceImpl::SearchCancel(grpc::ServerContext* context,
                                                  const RemoteSearch::SearchCancelRequest* request,
                                                  RemoteSearch::SearchCancelReply*) {
    // The address is part of the key, so a peer cannot stop a search started from another address.
    // An unknown id also gets OK.
    const CPeerSearches::Callback callback =
        m_searches.Take(PeerAddress(context->peer()), request->search_id());
    if (callback) {
        callback->Stop();
        m_backEnd->CancelSearch(callback->GetSearchId());
    }
    return grpc::Status::OK;
}

bool CgRpcSearchServiceImpl::IsServed(const QString& address, qint64 fileId) {
    CHandedFiles::Grant grant;
    // The stored hash is checked again on each request, so ids handed out earlier stop working
    // once the library's password changes. This asks the back end directly and not through
    // CheckLibrary, so an outdated grant does not count as a failed check.
    if (!m_handed.Find(address, fileId, grant) ||
        !m_backEnd->CheckLibraryPassword(grant.libraryId, grant.passwordHash)) {
        return false;
    }
    LibraryInfo info;
    QString path;
    if (!m_backEnd->GetLibraryInfo(grant.libraryId, info) ||
        !m_backEnd->GetFilePath(fileId, path)) {
        return false;
    }
    // The path is looked up afresh, so a file whose folder has since left the library is refused.
    // A library without folders serves nothing.
    for (const QString& folder : qAsConst(info.folders)) {
        if (InsideFolder(path, folder)) {
            return true;
        }
    }
    return false;
}

grpc::Status CgRpcSearchServiceImpl::GetInfo(grpc::ServerContext* context,
                                             const RemoteSearch::GetInfoRequest* request,
                                             RemoteSearch::GetInfoReply* reply) {
    SearchFileInfo info;
    // Set beforehand, so that -1 is what goes out when the back end leaves the field alone.
    info.archiveIndex = -1;
    if (!IsServed(PeerAddress(context->peer()), request->file_id()) ||
        !m_backEnd->GetFileInfo(request->file_id(), info)) {
        return grpc::Status::OK;
    }
    RemoteSearch::FileInfo* record = reply->mutable_file_info();
    record->set_file_id(request->file_id());
    record->set_file_size(info.size);
    // Keeps the low 32 bits: 2147483648 goes out as -2147483648, and a reader that takes the field
    // as unsigned gets the old value back.
    record->set_modify_time(int32_t(uint32_t(quint64(info.modifyTime))));
    record->set_file_path(Bytes(info.path));
    record->set_container_id(info.containerId);
    record->set_archive_index(info.archiveIndex);
    return grpc::Status::OK;
}

grpc::Status CgRpcSearchServiceImpl::GetText(grpc::ServerContext* context,
                                             const RemoteSearch::GetTextRequest* request,
                                             RemoteSearch::GetTextReply* reply) {
    QString text;
    // A refused id, a failed lookup and an empty text look the same to the peer: an empty reply
    // with OK.
    if (IsServed(PeerAddress(context->peer()), request->file_id()) &&
        m_backEnd->GetFileText(request->file_id(), text)) {
        reply->set_text(Bytes(text));
    }
    return grpc::Status::OK;
}

grpc::Status CgRpcSearchServiceImpl::GetSnippet(grpc::ServerContext* context,
                                                const RemoteSearch::GetSnippetRequest* request,
                                                RemoteSearch::GetSnippetReply* reply) {
    QString snippet;
    // Unlike in Search, a pattern that is too long gives an empty reply, not an error status; it
    // is tested first to spare the lookups.
    if (request->search_pattern().size() <= kMaxTextBytes &&
        IsServed(PeerAddress(context->peer()), request->file_id()) &&
        m_backEnd->GetSnippet(request->file_id(), Text(request->search_pattern()),
                              request->search_type(), snippet)) {
        reply->set_snippet(Bytes(snippet));
    }
    return grpc::Status::OK;
}
