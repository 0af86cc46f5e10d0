// One remote Search call's stream writer; see the header.
#include "grpc/gRpcSearchServiceCallback.h"

#include <chrono>
#include <list>
#include <utility>

namespace {

// A stopped index search looks at its stop flag before each report, so one that
// was stopped has long made its last call after this.
constexpr std::chrono::seconds kRetiredFor(120);

}  // namespace

// Turns the reports of one running search into messages on a gRPC stream and tells the waiting
// handler when the last one is out. Reports take m_mutex, pass the closed, done and stopped tests,
// and write; DoneLocked then sets m_finished under m_waitMutex, which WaitDone watches. The
// started count must arrive before the first finish report, or m_pending falls below one and the
// stream ends early. At the end the handler calls Close and then Retire.
CgRpcSearchServiceCallback::CgRpcSearchServiceCallback(
    qint64 searchId, grpc::ServerWriter<RemoteSearch::SearchReply>* writer, CHandedFiles* handed,
    const QString& address, const CHandedFiles::Grant& grant)
    : m_searchId(searchId),
      m_writer(writer),
      m_handed(handed),
      m_address(address),
      m_grant(grant) {}

void CgRpcSearchServiceCallback::OnResultRows(const QList<CSearchHit>& rows) {
    std::lock_guard<std::timed_mutex> lock(m_mutex);
    if (SilentLocked() || m_stopped) {
        return;
    }
    // Handed out before the write, so a peer that asks about an id as soon as it reads the hit is
    // already entitled to it.
    m_handed->Hand(m_address, m_grant, rows);
    RemoteSearch::SearchReply reply;
    RemoteSearch::SearchHits* hits = reply.mutable_search_hits();
    for (const CSearchHit& row : rows) {
        RemoteSearch::SearchHit* hit = hits->add_hits();
        hit->set_file_id(row.fileId);
        hit->set_score(float(row.score));
        hit->set_library_id(uint32_t(row.extra));
    }
    WriteLocked(reply);
}

void CgRpcSearchServiceCallback::OnRowCount(int count) {
    std::lock_guard<std::timed_mutex> lock(m_mutex);
    RemoteSearch::SearchReply reply;
    reply.set_row_count(count);
    WriteLocked(reply);
}

void CgRpcSearchServiceCallback::OnIndexSearchesStarted(int count) {
    std::lock_guard<std::timed_mutex> lock(m_mutex);
    m_pending += count;
    RemoteSearch::SearchReply reply;
    reply.set_searches_started(count);
    WriteLocked(reply);
}

void CgRpcSearchServiceCallback::OnIndexSearchFinished() {
    std::lock_guard<std::timed_mutex> lock(m_mutex);
    // With 3 searches started, the finish reports bring the count to 2, 1 and 0, and only the
    // third ends the stream.
    if (--m_pending > 0) {
        return;
    }
    RemoteSearch::SearchReply last;
    last.set_row_count(0);
    WriteLocked(last);
    DoneLocked(0);
}

void CgRpcSearchServiceCallback::OnIndexStatus(const QString&, int) {}

void CgRpcSearchServiceCallback::OnSearchDone(int code) {
    std::lock_guard<std::timed_mutex> lock(m_mutex);
    DoneLocked(code);
}

bool CgRpcSearchServiceCallback::WaitDone(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_waitMutex);
    // The predicate is tested before sleeping, so a search that ended before the handler began to
    // wait is not missed. If it both finished and was stopped, the result is true.
    m_changed.wait_for(lock, timeout, [this] { return m_finished || m_stopped; });
    return m_finished;
}

void CgRpcSearchServiceCallback::Stop() {
    std::lock_guard<std::mutex> lock(m_waitMutex);
    m_stopped = true;
    m_changed.notify_all();
}

bool CgRpcSearchServiceCallback::IsStopped() {
    return m_stopped;
}

void CgRpcSearchServiceCallback::Close(grpc::ServerContext* context) {
    if (!m_mutex.try_lock_for(std::chrono::seconds(1))) {
        // A thread stuck in Write holds m_mutex; cancelling the call makes that write fail, so the
        // lock below can be had.
        context->TryCancel();
        m_mutex.lock();
    }
    // Set under m_mutex, so no write is under way when Close returns and the handler may let
    // m_writer go.
    m_closed = true;
    m_mutex.unlock();
}

void CgRpcSearchServiceCallback::WriteLocked(const RemoteSearch::SearchReply& reply) {
    if (SilentLocked() || m_stopped) {
        return;
    }
    // A failed write means the peer has gone; the handler sees the cancelled call.
    m_writer->Write(reply);
}

void CgRpcSearchServiceCallback::DoneLocked(int code) {
    if (SilentLocked() || m_stopped) {
        return;
    }
    RemoteSearch::SearchReply last;
    last.set_code(code);
    m_writer->WriteLast(last, grpc::WriteOptions());
    m_done = true;
    std::lock_guard<std::mutex> lock(m_waitMutex);
    m_finished = true;
    m_changed.notify_all();
}

void CgRpcSearchServiceCallback::Retire(
    const std::shared_ptr<CgRpcSearchServiceCallback>& callback) {
    using Clock = std::chrono::steady_clock;
    static std::mutex s_mutex;
    static std::list<std::pair<Clock::time_point, std::shared_ptr<CgRpcSearchServiceCallback>>>
        s_retired;
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(s_mutex);
    // Entries are appended as they retire, so the loop can stop at the first young one. Old ones
    // go only when another search retires.
    while (!s_retired.empty() && now - s_retired.front().first >= kRetiredFor) {
        s_retired.pop_front();
    }
    s_retired.emplace_back(now, callback);
}
