// Hostile local clients for the JSON-RPC servers: each connects to a socket path and
// writes one document that it never finishes ("{" and a string that runs on), from
// a thread of its own, so a server in the test's own thread keeps serving meanwhile.
// A write the server refuses (it closed the connection) ends that client. The
// connections stay open until the flood is destroyed, holding what the server kept.
// Construct and destroy on the test thread.
#pragma once

#include <QString>
#include <atomic>
#include <thread>
#include <vector>

namespace sxtest {

class CUnfinishedFrameFlood {
public:
    // clients connections, each writing bytesEach bytes of one unfinished document.
    CUnfinishedFrameFlood(const QString& socketPath, int clients, int bytesEach);
    ~CUnfinishedFrameFlood();

    // Every client has written all it could: all its bytes, or until refused.
    bool Done() const;
    // Clients whose server took every byte and whose connection is still open.
    int Accepted() const;
    // Clients that could not connect or whose write was refused.
    int Refused() const;

private:
    void Run(int fd);

    std::vector<int> m_fds;
    std::vector<std::thread> m_threads;
    const int m_bytesEach;
    int m_unconnected = 0;
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_refusedWrites{0};
};

}  // namespace sxtest
