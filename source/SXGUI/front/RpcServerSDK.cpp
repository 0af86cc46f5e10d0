// The HTTP programming interface (see RpcServerSDK.h).
#include "RpcServerSDK.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QMetaObject>
#include <QMutexLocker>
#include <QRunnable>
#include <QThreadPool>
#include <exception>

#include "SdkBackEnd.h"
#include "SdkOcr.h"
#include "SdkRequest.h"
#include "http/QJsonRpcHttpServer.h"
#include "log/Logger.h"

namespace {

// Requests beyond this many at once wait in the pool's queue; the threads mostly
// wait for the engine's own threads.
constexpr int kMaxWorkers = 16;
// How long quitting waits for work still running (searches end within seconds).
constexpr int kQuitWaitMs = 30000;

// Runs work, turning an escaping exception into errno 1 with what was filled.
int RunWork(const std::function<int(QVariantMap&)>& work, QVariantMap& data) {
    // An exception leaving a pool thread's task would end the whole process. Entries that work had
    // put into data before throwing stay there and are sent with errno 1.
    try {
        return work(data);
    } catch (const std::exception& error) {
        SX_LOG(QStringLiteral("A programming-interface request failed: %1")
                   .arg(QString::fromUtf8(error.what())));
    } catch (...) {
        SX_LOG(QStringLiteral("A programming-interface request failed"));
    }
    return 1;
}

}  // namespace

// The gate is shared with every queued task, so its mutex stays valid even for a task that
// finishes after the service is gone.
CRpcServerSDK::CRpcServerSDK(QObject* parent)
    : QJsonRpcService(parent),
      m_server(std::make_unique<QJsonRpcHttpServer>()),
      m_pool(std::make_unique<QThreadPool>()),
      m_gate(std::make_shared<AnswerGate>()) {
    m_pool->setMaxThreadCount(kMaxWorkers);
}

CRpcServerSDK::~CRpcServerSDK() {
    {
        // Taking the mutex waits for a worker that is just posting its answer; later workers find
        // the gate closed and drop theirs. This has to come before the rest of the teardown,
        // because posting needs a live service object.
        QMutexLocker locker(&m_gate->mutex);
        m_gate->open = false;
    }
    m_server->close();
    m_server->removeService(this);
    if (!m_pool->waitForDone(kQuitWaitMs)) {
        // Destroying the pool would wait for ever: leave its threads to the exit.
        SX_LOG(QStringLiteral("Programming-interface requests still run after %1 ms")
                   .arg(kQuitWaitMs));
        m_pool.release();
    }
}

// Worker threads read the function without a lock, so it must not change once requests can arrive.
void CRpcServerSDK::SetIndexSyncPath(IndexSyncPath sync) {
    m_sync = std::move(sync);
}

bool CRpcServerSDK::Start(CSdkBackEnd* backEnd, quint16 port) {
    if (backEnd == nullptr) {
        SX_LOG(QStringLiteral("Could not start Json RPC service, no search manager."));
        return false;
    }
    // Set before listening: the methods copy this pointer and their work uses it without a null
    // test.
    m_backEnd = backEnd;
    m_server->addService(this);
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        SX_LOG(
            QStringLiteral("Could not start Json RPC service, %1.").arg(m_server->errorString()));
        return false;
    }
    SX_LOG(QStringLiteral("Started JsonRPC SDK service at 127.0.0.1:%1.").arg(port));
    return true;
}

QJsonObject CRpcServerSDK::AnswerObject(int error, const QVariantMap& data) {
    return QJsonObject::fromVariantMap({{"errno", error}, {"data", data}});
}

// Runs on the main thread as part of a request's slot. It marks the response as delayed, queues
// the work and returns at once; the empty map returned is not the answer. Because work runs after
// the slot has ended, it must own copies of what it needs, as the lambdas below do with input.
QVariantMap CRpcServerSDK::AnswerLater(Work work) {
    beginDelayedResponse();
    // Copied here, while this call is still the one being dispatched; on the worker thread the
    // current request could no longer be asked for.
    QJsonRpcServiceRequest request = currentRequest();
    std::shared_ptr<AnswerGate> gate = m_gate;
    m_pool->start(QRunnable::create([this, work = std::move(work), request, gate]() {
        QVariantMap data;
        const int error = RunWork(work, data);
        const QJsonObject answer = AnswerObject(error, data);
        // The service is alive while the gate is open: its destructor closes it first.
        QMutexLocker locker(&gate->mutex);
        if (gate->open) {
            // Queued to the service's thread, where the connection lives. A posted call that has
            // not run when the service is destroyed is discarded by Qt.
            QMetaObject::invokeMethod(
                this, [request, answer]() mutable { request.respond(QVariant(answer)); },
                Qt::QueuedConnection);
        }
    }));
    return QVariantMap();
}

// The back end pointer is copied into a local so that the work does not touch the service object
// from the worker thread.
QVariantMap CRpcServerSDK::Search(QVariantMap input) {
    CSdkBackEnd* backEnd = m_backEnd;
    return AnswerLater([backEnd, input](QVariantMap& data) {
        return backEnd->SearchV3(data, SdkText(input, "pattern"), SdkFilterDir(input),
                                 SdkFilterExt(input), SdkInt64(input, "lastModifyBegin"),
                                 SdkUpperDate(input));
    });
}

// Unlike the search methods this work uses the service itself, since Sync reads m_sync; the
// destructor's wait for the pool covers it.
QVariantMap CRpcServerSDK::SyncIndex(QVariantMap input) {
    return AnswerLater([this, input](QVariantMap& data) { return Sync(data, input); });
}

QVariantMap CRpcServerSDK::GetResult(QVariantMap input) {
    CSdkBackEnd* backEnd = m_backEnd;
    return AnswerLater([backEnd, input](QVariantMap& data) {
        return backEnd->GetResultV3(data, SdkText(input, "pattern"), SdkFilterDir(input),
                                    SdkFilterExt(input), SdkPageLimit(input), SdkPageOffset(input),
                                    SdkInt(input, "order"), SdkInt64(input, "lastModifyBegin"),
                                    SdkUpperDate(input));
    });
}

QVariantMap CRpcServerSDK::GetFragment(QVariantMap input) {
    CSdkBackEnd* backEnd = m_backEnd;
    return AnswerLater([backEnd, input](QVariantMap& data) {
        // The engine's ids are signed, while clients see them unsigned. The back end's echo turns
        // the value round again: id -1 appears as 18446744073709551615.
        return backEnd->GetFragmentV3(data, static_cast<qint64>(SdkFileId(input, "fid")),
                                      SdkText(input, "pattern"));
    });
}

QVariantMap CRpcServerSDK::GetFragmentAll(QVariantMap input) {
    CSdkBackEnd* backEnd = m_backEnd;
    return AnswerLater([backEnd, input](QVariantMap& data) {
        // The mode is fixed here and not read from input, so a request cannot choose another one.
        constexpr int kOperatorSyntax = 2;
        return backEnd->GetFragmentAllV3(data, static_cast<qint64>(SdkFileId(input, "fid")),
                                         SdkText(input, "pattern"), kOperatorSyntax,
                                         SdkFragmentLimit(input));
    });
}

QVariantMap CRpcServerSDK::OCR(QVariantMap input) {
    return AnswerLater([input](QVariantMap& data) { return RecogniseImageText(data, input); });
}

// The echo and an empty output are filled in before the checks, so a refused request gets the same
// answer shape. A relative folder such as "docs" is refused, as it would be resolved against this
// program's working directory, not the client's. Errno 0 means that the request was delivered, not
// that indexing has finished.
int CRpcServerSDK::Sync(QVariantMap& data, const QVariantMap& input) const {
    const QString folder = SdkText(input, "folder");
    data.insert("input", QVariantMap{{"folder", folder}});
    data.insert("output", QVariantMap());
    if (folder.isEmpty() || QFileInfo(folder).isRelative() || !m_sync) {
        return 1;
    }
    return m_sync(folder) ? 0 : 1;
}
