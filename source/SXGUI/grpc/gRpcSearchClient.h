// One call of the remote-search service SearchEngine: a stub and a client context
// on a shared channel. The unary calls run on the caller's thread; a search runs
// its stream on this object's own thread and reports to the callback. A client
// makes exactly one call (a client context serves one).
//
// Every call has a deadline: registration, details and snippets 10 s, texts
// 60 s, a search stream 120 s; a search first waits up to 5 s for the channel
// to connect. A search reports, when not cancelled: the rows and row counts as
// they arrive, then OnRowCount(0), OnIndexSearchFinished and, unless it ended
// with code 0, OnSearchDone with the code: 8 when the channel did not connect,
// the stream broke or did not finish OK, else the last message's code.
//
// Threads: Cancel from any thread; the object is deleted only once its thread
// has finished (or never started).
#pragma once

#include <grpcpp/grpcpp.h>

#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

#include "RemoteSearch.grpc.pb.h"
#include "front/SearchFileInfo.h"

class ISearchCallBack;

class CgRpcSearchClient : public QThread {
public:
    explicit CgRpcSearchClient(const std::shared_ptr<grpc::Channel>& channel);
    ~CgRpcSearchClient() override;

    bool IsReady() const { return m_stub != nullptr; }
    void Cancel();

    bool Registe(uint libraryId, const QString& password, QString& libraryName);
    bool GetInfo(qint64 fileId, SearchFileInfo& info);
    bool GetText(qint64 fileId, QString& text);
    bool GetSnippet(qint64 fileId, const QString& pattern, int searchType, QString& snippet);

    void Search(const QString& pattern, uint libraryId, const QString& exts, const QString& names,
                int searchType, bool invert, quint64 passwordHash, ISearchCallBack* callback);

    // The largest reply taken in: the largest document text.
    static constexpr int kMaxReceivedBytes = 32 * 1024 * 1024;

protected:
    void run() override;

private:
    // Sets the deadline and runs call; false (code 8) when the status is not OK.
    template <class Call>
    bool Unary(int timeoutMs, Call call);
    void ReadStream();

    std::shared_ptr<grpc::Channel> m_channel;
    std::unique_ptr<RemoteSearch::SearchEngine::Stub> m_stub;
    grpc::ClientContext m_context;
    std::unique_ptr<RemoteSearch::SearchRequest> m_request;
    ISearchCallBack* m_callback = nullptr;  // not owned
    uint m_libraryId = 0;
    std::atomic<bool> m_running{true};
    int m_code = 8;
};
