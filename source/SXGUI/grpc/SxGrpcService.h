// The holder of the remote-search server: builds it on every IPv4 interface at a
// port (the program passes "9923"; "0" asks the system for a free port, which
// BoundPort tells: the seam the tests use), runs a thread that waits on it, and
// stops it. A failed build (the port in use) is logged and leaves no server;
// the owner may make a new holder and try again.
//
// Server settings: insecure credentials, gzip at medium level by default,
// keepalive every 120 s (5 s to answer, also without calls), pings no closer than
// 15 s, received messages of at most 64 KiB, at most 64 server threads.
//
// Threads: Start, Stop and the destructor on the owner's thread; the wait thread
// only waits and logs, and Stop joins it before it releases the server.
#pragma once

#include <grpcpp/grpcpp.h>

#include <QString>
#include <memory>
#include <thread>

class CgRpcSearchServiceImpl;
class IRemoteSearchBackEnd;

class CSxGrpcService {
public:
    // backEnd is not owned and must outlive the server.
    explicit CSxGrpcService(IRemoteSearchBackEnd* backEnd);
    ~CSxGrpcService();

    // host is not used: the server listens on all interfaces. Called once.
    void Start(const QString& host, const QString& port);
    // Ends open calls, shuts the server down (running handlers get 3 s, then
    // their calls are cancelled) and releases it; nothing without a server.
    void Stop();

    bool IsRunning() const { return m_server != nullptr; }
    int BoundPort() const { return m_boundPort; }

private:
    IRemoteSearchBackEnd* m_backEnd;
    std::unique_ptr<grpc::ServerBuilder> m_builder;
    std::unique_ptr<CgRpcSearchServiceImpl> m_service;
    std::unique_ptr<grpc::Server> m_server;
    std::thread m_waitThread;
    int m_boundPort = 0;
};
