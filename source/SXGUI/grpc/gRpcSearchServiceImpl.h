// The remote-search service SearchEngine: checks each caller and hands the work to
// the back end (RemoteSearchBackEnd.h). Every handler ends with status OK and
// tells refusals in the reply's code, except where a bound stops a call:
//   - Registe and Search accept only a served library (shared, local, with a
//     readable password) whose password or hash matches; the fifth failed check
//     within a minute bars the peer's address for a minute (FailedChecks.h).
//   - GetInfo, GetText and GetSnippet answer only for ids an accepted Search
//     handed to the same address, while that library is still served under the
//     same hash and the file lies in its folders; anything else gets the empty
//     reply without a lookup (HandedFiles.h).
//   - SearchCancel and a repeated search_id stop only the peer's own searches
//     (PeerSearches.h).
//   - At most 4 searches and 4 Online calls per address, 16 of each in all
//     (RESOURCE_EXHAUSTED beyond); pattern, extensions and names of at most 1,024
//     bytes each (INVALID_ARGUMENT); a search runs at most 60 s (environment
//     "SX_REMOTE_SEARCH_LIMIT_MS", read when the service is made, for tests), then its index
//     searches stop and the call ends with DEADLINE_EXCEEDED.
//
// Threads: each handler on a gRPC server thread; see gRpcSearchServiceCallback.h
// for the index-search threads.
#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "RemoteSearch.grpc.pb.h"
#include "grpc/CallSlots.h"
#include "grpc/FailedChecks.h"
#include "grpc/HandedFiles.h"
#include "grpc/PeerSearches.h"

class IRemoteSearchBackEnd;

class CgRpcSearchServiceImpl final : public RemoteSearch::SearchEngine::Service {
public:
    explicit CgRpcSearchServiceImpl(IRemoteSearchBackEnd* backEnd);
    ~CgRpcSearchServiceImpl() override;

    grpc::Status Registe(grpc::ServerContext* context, const RemoteSearch::RegisteRequest* request,
                         RemoteSearch::RegisteReply* reply) override;
    grpc::Status Online(grpc::ServerContext* context, const RemoteSearch::OnlineRequest* request,
                        grpc::ServerWriter<RemoteSearch::MessageReply>* writer) override;
    grpc::Status Search(grpc::ServerContext* context, const RemoteSearch::SearchRequest* request,
                        grpc::ServerWriter<RemoteSearch::SearchReply>* writer) override;
    grpc::Status SearchCancel(grpc::ServerContext* context,
                              const RemoteSearch::SearchCancelRequest* request,
                              RemoteSearch::SearchCancelReply* reply) override;
    grpc::Status GetInfo(grpc::ServerContext* context, const RemoteSearch::GetInfoRequest* request,
                         RemoteSearch::GetInfoReply* reply) override;
    grpc::Status GetText(grpc::ServerContext* context, const RemoteSearch::GetTextRequest* request,
                         RemoteSearch::GetTextReply* reply) override;
    grpc::Status GetSnippet(grpc::ServerContext* context,
                            const RemoteSearch::GetSnippetRequest* request,
                            RemoteSearch::GetSnippetReply* reply) override;

    // Open Online and Search calls end at once; set before the server shuts down.
    void SetStopping();

    // "ipv4:10.0.0.2:50312" -> "10.0.0.2", "ipv6:[::1]:50312" -> "::1".
    static QString PeerAddress(const std::string& peer);

private:
    bool CheckLibrary(const QString& address, uint libraryId, quint64 passwordHash);
    bool IsServed(const QString& address, qint64 fileId);
    grpc::Status RunSearch(grpc::ServerContext* context, const RemoteSearch::SearchRequest& request,
                           grpc::ServerWriter<RemoteSearch::SearchReply>* writer,
                           const QString& address);
    grpc::Status WaitSearch(grpc::ServerContext* context, CgRpcSearchServiceCallback& callback);
    // Sleeps up to timeout, less when the service starts stopping.
    void Pause(std::chrono::milliseconds timeout);

    IRemoteSearchBackEnd* m_backEnd;  // not owned; outlives the service
    CFailedChecks m_failures;
    CHandedFiles m_handed;
    CPeerSearches m_searches;
    CCallSlots m_searchSlots;
    CCallSlots m_onlineSlots;
    const std::chrono::milliseconds m_searchLimit;
    std::mutex m_onlineMutex;
    // Online streams by (address, client_id); nothing writes to them.
    QHash<QPair<QString, int>, grpc::ServerWriter<RemoteSearch::MessageReply>*> m_online;
    std::mutex m_stopMutex;
    std::condition_variable m_stopChanged;
    std::atomic<bool> m_stopping{false};
};
