// The remote-search server holder; see the header.
#include "grpc/SxGrpcService.h"

#include <chrono>

#include "grpc/gRpcSearchServiceImpl.h"
#include "log/Logger.h"

namespace {

// Applies to what clients send, which are small requests; the document texts that the server sends
// back are not bounded by it.
constexpr int kMaxReceivedBytes = 64 * 1024;
// Each open search or Online call holds one thread; 16 of each plus short calls.
constexpr int kMaxThreads = 64;
constexpr std::chrono::seconds kShutdownGrace(3);

// Must run before BuildAndStart, which reads these settings once.
void AddServerOptions(grpc::ServerBuilder& builder) {
    builder.SetDefaultCompressionAlgorithm(GRPC_COMPRESS_GZIP);
    builder.SetDefaultCompressionLevel(GRPC_COMPRESS_LEVEL_MED);
    builder.AddChannelArgument("grpc.keepalive_time_ms", 120000);
    builder.AddChannelArgument("grpc.keepalive_timeout_ms", 5000);
    builder.AddChannelArgument("grpc.keepalive_permit_without_calls", 1);
    // Clients of CgRpcRemoteSearch ping every 20 s even without calls, which stays above this 15 s
    // floor. A peer that pings too often gets its connection closed by gRPC, so change the two
    // values together.
    builder.AddChannelArgument("grpc.http2.min_ping_interval_without_data_ms", 15000);
    builder.SetMaxReceiveMessageSize(kMaxReceivedBytes);
    // The builder takes its own reference to the quota, so the local object may go at the end of
    // the function.
    grpc::ResourceQuota quota("remote-search");
    quota.SetMaxThreads(kMaxThreads);
    builder.SetResourceQuota(quota);
}

}  // namespace

CSxGrpcService::CSxGrpcService(IRemoteSearchBackEnd* backEnd) : m_backEnd(backEnd) {}

CSxGrpcService::~CSxGrpcService() {
    // Stop returns early when no server was built; the resets after it release the service and
    // builder that a failed Start leaves behind.
    Stop();
    m_service.reset();
    m_builder.reset();
}

void CSxGrpcService::Start(const QString&, const QString& port) {
    const QString address = QString("0.0.0.0:%1").arg(port);
    m_builder = std::make_unique<grpc::ServerBuilder>();
    AddServerOptions(*m_builder);
    // gRPC fills m_boundPort during BuildAndStart, so it holds the real port only after that call,
    // also when port is "0".
    m_builder->AddListeningPort(address.toStdString(), grpc::InsecureServerCredentials(),
                                &m_boundPort);
    // The builder and server keep only a raw pointer to the service, so this object has to live
    // until the server has shut down.
    m_service = std::make_unique<CgRpcSearchServiceImpl>(m_backEnd);
    m_builder->RegisterService(m_service.get());
    m_server = m_builder->BuildAndStart();
    if (m_server == nullptr) {
        m_boundPort = 0;
        SX_LOG(QString("Remote search engine service could not start at %1.").arg(address));
        return;
    }
    const QString shown = QString("0.0.0.0:%1").arg(m_boundPort);
    // Captures the raw server pointer and a copy of the text, not this. The pointer stays valid
    // because Stop joins the thread before it resets m_server.
    m_waitThread = std::thread([server = m_server.get(), shown] {
        SX_LOG(QString("Started remote search engine service at %1.").arg(shown));
        server->Wait();
        SX_LOG(QString("Stop remote search engine service."));
    });
}

void CSxGrpcService::Stop() {
    if (m_server == nullptr) {
        return;
    }
    // Set before Shutdown, so that handlers still running during the grace time can already see
    // it.
    m_service->SetStopping();
    // Shutdown is what makes Wait return in the wait thread; joining before it would block
    // forever.
    m_server->Shutdown(std::chrono::system_clock::now() + kShutdownGrace);
    if (m_waitThread.joinable()) {
        m_waitThread.join();
    }
    m_service.reset();
    m_builder.reset();
    m_server.reset();
}
