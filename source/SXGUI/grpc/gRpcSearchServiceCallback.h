// The receiver of one remote Search call's library search: turns the engine's
// reports into the call's SearchReply stream (searches_started, then row counts
// and hit batches as they come, then row_count 0 and the empty last message once
// every started index search has ended) and hands the hits' file ids to the
// peer (HandedFiles.h).
//
// Threads: the handler's gRPC thread and the index-search threads, one per drive.
// Every operation but GetSearchId runs under m_mutex for its whole length, so one
// write at a time goes out; the handler waits on m_waitMutex only, so a write the
// peer does not take in never holds it up. The handler closes the callback before
// it returns;
// a closed callback writes nothing. Index searches hold a plain pointer and may
// call once more after they were stopped, so a closed callback is kept alive a
// while longer by Retire.
#pragma once

#include <grpcpp/grpcpp.h>
#include <grpcpp/support/sync_stream.h>

#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "RemoteSearch.pb.h"
#include "grpc/HandedFiles.h"
#include "search/SearchCallBack.h"

class CgRpcSearchServiceCallback : public ISearchCallBack {
public:
    CgRpcSearchServiceCallback(qint64 searchId,
                               grpc::ServerWriter<RemoteSearch::SearchReply>* writer,
                               CHandedFiles* handed, const QString& address,
                               const CHandedFiles::Grant& grant);

    qint64 GetSearchId() override { return m_searchId; }
    void OnResultRows(const QList<CSearchHit>& rows) override;
    void OnRowCount(int count) override;
    void OnIndexSearchesStarted(int count) override;
    void OnIndexSearchFinished() override;
    void OnIndexStatus(const QString& drive, int status) override;
    void OnSearchDone(int code) override;

    // The handler's side: waits up to timeout for the last message; true once done.
    bool WaitDone(std::chrono::milliseconds timeout);
    // Stops it from the outside (a cancel, a replacing search): wakes the handler.
    void Stop();
    bool IsStopped();
    // After this nothing more is written and nothing is handed out. A write that
    // the peer has not taken in for a second is released by cancelling the call.
    void Close(grpc::ServerContext* context);

    // Keeps a closed callback alive until no stopped index search can call it.
    static void Retire(const std::shared_ptr<CgRpcSearchServiceCallback>& callback);

private:
    void WriteLocked(const RemoteSearch::SearchReply& reply);
    void DoneLocked(int code);
    bool SilentLocked() const { return m_closed || m_done; }

    const qint64 m_searchId;
    grpc::ServerWriter<RemoteSearch::SearchReply>* const m_writer;  // owned by the call
    CHandedFiles* const m_handed;  // owned by the service, which outlives open calls
    const QString m_address;
    const CHandedFiles::Grant m_grant;
    std::timed_mutex m_mutex;  // writes, m_pending, m_done, m_closed
    bool m_done = false;
    bool m_closed = false;
    int m_pending = 0;
    std::mutex m_waitMutex;  // m_finished; taken after m_mutex, never before
    std::condition_variable m_changed;
    bool m_finished = false;             // the last message went out
    std::atomic<bool> m_stopped{false};  // also under m_waitMutex when set
};
