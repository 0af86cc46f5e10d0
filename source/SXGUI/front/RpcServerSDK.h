// The HTTP JSON-RPC programming interface "SXRpcServer.Searcher.V1": other programs
// of the user search the drive indexes through six methods (Search, SyncIndex,
// GetResult, GetFragment, GetFragmentAll, OCR), each taking one request object
// "input" and answering {"errno": 0 or 1, "data": {"input": echo, "output": ...}}.
// Key reading, defaults and clamps are in SdkRequest.h; the four search methods
// are computed by CSdkBackEnd, OCR by SdkOcr.h, SyncIndex by the function given to
// SetIndexSyncPath (UtilGui::IndexSyncPath with its start flag in the program).
//
// Served through QJsonRpcHttpServer on 127.0.0.1 only (its head rules apply). A
// method never waits on the main thread: it takes a delayed response, runs its
// work on a thread of the service's own pool (the engine's V3 calls and the
// document reader wait in nested event loops on their calling thread), turns the
// answer into its JSON object there too (a 300-row page costs about a
// millisecond), and the answer is handed back to the main thread, which sends it. So requests are
// answered in any order and one slow request holds up no other.
//
// Quitting: the destructor stops accepting, drops answers not yet sent (their
// connections close) and waits, bounded, for the work still running, which uses
// the back end and the sync function: both must outlive the service.
//
// Thread: the main thread (server, connections, slots, answers); the work runs on
// the pool's threads.
#pragma once

#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "QJsonRpcService.h"
#include "core/Singleton.h"

class CSdkBackEnd;
class QJsonRpcHttpServer;
class QThreadPool;

class CRpcServerSDK : public QJsonRpcService, public CSingleton<CRpcServerSDK> {
    Q_OBJECT
    Q_CLASSINFO("serviceName", "SXRpcServer.Searcher.V1")
public:
    // Asks the index service to re-index a folder; true when the request was
    // delivered. Called on a worker thread.
    using IndexSyncPath = std::function<bool(const QString& folder)>;

    explicit CRpcServerSDK(QObject* parent = nullptr);
    ~CRpcServerSDK() override;

    // Before Start.
    void SetIndexSyncPath(IndexSyncPath sync);
    // Keeps the back end, registers the service and listens on 127.0.0.1 at port
    // (HttpServerPort() in the program). Logs the outcome; false when the port
    // cannot be bound. Called once.
    bool Start(CSdkBackEnd* backEnd, quint16 port);

    // The object a method answers: {"errno": error, "data": data}, the same JSON
    // as the map itself would give.
    static QJsonObject AnswerObject(int error, const QVariantMap& data);

public Q_SLOTS:
    QVariantMap Search(QVariantMap input);
    QVariantMap SyncIndex(QVariantMap input);
    QVariantMap GetResult(QVariantMap input);
    QVariantMap GetFragment(QVariantMap input);
    QVariantMap GetFragmentAll(QVariantMap input);
    QVariantMap OCR(QVariantMap input);

private:
    // Fills the data map and returns errno; runs on a worker thread.
    using Work = std::function<int(QVariantMap& data)>;
    // Lets worker threads post answers to the service while it lives.
    struct AnswerGate {
        QMutex mutex;
        bool open = true;
    };

    // Answers the current request later with what work computes on the pool.
    QVariantMap AnswerLater(Work work);
    int Sync(QVariantMap& data, const QVariantMap& input) const;

    CSdkBackEnd* m_backEnd = nullptr;
    IndexSyncPath m_sync;
    std::unique_ptr<QJsonRpcHttpServer> m_server;
    std::unique_ptr<QThreadPool> m_pool;
    std::shared_ptr<AnswerGate> m_gate;
};
