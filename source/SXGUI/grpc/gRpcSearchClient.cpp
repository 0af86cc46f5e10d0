// One call of the remote-search service; see the header.
#include "grpc/gRpcSearchClient.h"

#include <chrono>

#include "search/SearchCallBack.h"
#include "system/GuiSystemUtil.h"

namespace {

constexpr int kConnectMs = 5000;
constexpr int kShortCallMs = 10000;
// A text reply may run to kMaxReceivedBytes, so it gets six times the limit of the short calls.
constexpr int kTextCallMs = 60000;
constexpr int kSearchMs = 120000;

// Gives an absolute time, so it has to be computed right before the wait or call it limits. A
// search computes two: one for connecting and a fresh one for its stream.
std::chrono::system_clock::time_point After(int ms) {
    return std::chrono::system_clock::now() + std::chrono::milliseconds(ms);
}

std::string Bytes(const QString& text) {
    return text.toUtf8().toStdString();
}

QString Text(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), int(bytes.size()));
}

}  // namespace

// Without a channel the stub stays null; IsReady then keeps Unary and run from touching either.
CgRpcSearchClient::CgRpcSearchClient(const std::shared_ptr<grpc::Channel>& channel)
    : m_channel(channel) {
    if (channel) {
        m_stub = RemoteSearch::SearchEngine::NewStub(channel);
    }
}

CgRpcSearchClient::~CgRpcSearchClient() = default;

// The flag goes first: cancelling makes a blocked Read return, and run must then already find
// m_running false, or it would report the cancelled search as failed with code 8. TryCancel does
// not cut short the wait for the connection, which ends by its own deadline.
void CgRpcSearchClient::Cancel() {
    m_running = false;
    m_context.TryCancel();
}

// Covers failures of the call itself. When the status is OK, m_code is left alone and the caller
// sets it from the reply, which can still carry an error code of the service.
template <class Call>
bool CgRpcSearchClient::Unary(int timeoutMs, Call call) {
    if (!IsReady()) {
        return false;
    }
    m_context.set_deadline(After(timeoutMs));
    const grpc::Status status = call();
    m_code = status.ok() ? m_code : 8;
    return status.ok();
}

// Writes libraryName only when the service answers code 0.
bool CgRpcSearchClient::Registe(uint libraryId, const QString& password, QString& libraryName) {
    RemoteSearch::RegisteRequest request;
    request.set_library_id(libraryId);
    request.set_library_passwd(Bytes(password));
    RemoteSearch::RegisteReply reply;
    if (!Unary(kShortCallMs, [&] { return m_stub->Registe(&m_context, request, &reply); })) {
        return false;
    }
    m_code = reply.code();
    if (m_code == 0) {
        libraryName = Text(reply.library_name());
    }
    return m_code == 0;
}

// Fills info only on code 0, so a failed call leaves the caller's values as they were.
bool CgRpcSearchClient::GetInfo(qint64 fileId, SearchFileInfo& info) {
    RemoteSearch::GetInfoRequest request;
    request.set_file_id(fileId);
    RemoteSearch::GetInfoReply reply;
    if (!Unary(kShortCallMs, [&] { return m_stub->GetInfo(&m_context, request, &reply); })) {
        return false;
    }
    m_code = reply.code();
    if (m_code != 0) {
        return false;
    }
    // A time past January 2038 turns negative as a signed 32-bit number: 2200000000 becomes
    // -2094967296, and the cast to uint32_t gives 2200000000 back.
    const RemoteSearch::FileInfo& record = reply.file_info();
    // The wire cuts the time to 32 bits; read unsigned, it lasts until 2106.
    info.modifyTime = qint64(uint32_t(record.modify_time()));
    info.size = record.file_size();
    info.path = Text(record.file_path());
    info.containerId = record.container_id();
    info.archiveIndex = record.archive_index();
    return true;
}

// Takes over the text whatever the reply's code is; only the return value tells whether the code
// was 0.
bool CgRpcSearchClient::GetText(qint64 fileId, QString& text) {
    RemoteSearch::GetTextRequest request;
    request.set_file_id(fileId);
    RemoteSearch::GetTextReply reply;
    if (!Unary(kTextCallMs, [&] { return m_stub->GetText(&m_context, request, &reply); })) {
        return false;
    }
    m_code = reply.code();
    text = Text(reply.text());
    return m_code == 0;
}

bool CgRpcSearchClient::GetSnippet(qint64 fileId, const QString& pattern, int searchType,
                                   QString& snippet) {
    RemoteSearch::GetSnippetRequest request;
    request.set_file_id(fileId);
    request.set_search_type(searchType);
    request.set_search_pattern(Bytes(pattern));
    RemoteSearch::GetSnippetReply reply;
    if (!Unary(kShortCallMs, [&] { return m_stub->GetSnippet(&m_context, request, &reply); })) {
        return false;
    }
    m_code = reply.code();
    snippet = Text(reply.snippet());
    return m_code == 0;
}

// Everything run needs is stored in members before start, since the thread outlives this call and
// its arguments. The callback is kept as a raw pointer and used from that thread, so it must
// outlive the search.
void CgRpcSearchClient::Search(const QString& pattern, uint libraryId, const QString& exts,
                               const QString& names, int searchType, bool invert,
                               quint64 passwordHash, ISearchCallBack* callback) {
    m_callback = callback;
    m_libraryId = libraryId;
    auto request = std::make_unique<RemoteSearch::SearchRequest>();
    request->set_client_name(Bytes(QString("%1(%2)").arg(GetLocalHostName(), GetLocalIp())));
    request->set_search_id(callback->GetSearchId());
    request->set_library_id(libraryId);
    request->set_library_passwd_hash(passwordHash);
    request->set_search_type(searchType);
    request->set_search_invert(invert);
    request->set_search_pattern(Bytes(pattern));
    request->set_search_exts(Bytes(exts));
    request->set_search_names(Bytes(names));
    m_request = std::move(request);
    start(QThread::InheritPriority);
}

void CgRpcSearchClient::run() {
    // Stands for every way of not reaching the stream; ReadStream replaces it once a message
    // arrives.
    m_code = 8;
    // The order matters: IsReady guards against a null channel, and m_running is checked last to
    // catch a Cancel during the wait.
    if (IsReady() && m_channel->WaitForConnected(After(kConnectMs)) && m_running) {
        ReadStream();
    }
    if (!m_running) {
        return;  // cancelled or replaced: nothing more is reported
    }
    m_callback->OnRowCount(0);
    m_callback->OnIndexSearchFinished();
    if (m_code != 0) {
        m_callback->OnSearchDone(m_code);
    }
}

void CgRpcSearchClient::ReadStream() {
    // Must be set before the call starts, as the context passes its deadline on at that moment.
    m_context.set_deadline(After(kSearchMs));
    std::unique_ptr<grpc::ClientReader<RemoteSearch::SearchReply>> reader =
        m_stub->Search(&m_context, *m_request);
    RemoteSearch::SearchReply reply;
    // Read blocks until a message arrives or the stream ends, so the flag alone would not stop a
    // quiet stream; TryCancel in Cancel does that.
    while (m_running && reader->Read(&reply)) {
        // Each message overwrites the code, so the last one decides. A stream that finishes OK
        // without any message leaves the 8 set by run.
        m_code = reply.code();
        if (reply.content_case() == RemoteSearch::SearchReply::kSearchHits) {
            QList<CSearchHit> rows;
            for (const RemoteSearch::SearchHit& hit : reply.search_hits().hits()) {
                // Rows get the library id of this client's own search; the hit message supplies
                // just the file id and score.
                rows << CSearchHit{hit.file_id(), double(hit.score()), qint32(m_libraryId)};
            }
            m_callback->OnResultRows(rows);
        } else if (reply.content_case() == RemoteSearch::SearchReply::kRowCount) {
            m_callback->OnRowCount(reply.row_count());
        }
    }
    // A stream that broke or was cut short ended without its last message.
    if (!reader->Finish().ok()) {
        // Overrides the code of the last message: if rows came with code 0 and the connection then
        // broke, the search still ends with 8. Rows already handed to the callback are not taken
        // back.
        m_code = 8;
    }
}
