// Hostile clients holding unfinished documents (see UnfinishedFrameFlood.h).
#include "UnfinishedFrameFlood.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cstring>

namespace sxtest {

namespace {

// Opens Unix stream connections and, on one thread for each, sends an unterminated JSON request
// until a byte budget is spent or a send fails. The constructor connects on the caller's thread
// and then starts the writers. Each writer ends by raising one of two atomic counters, and the
// completion check compares their sum with the number of threads. The destructor shuts the sockets
// down, joins the threads and only then closes, so no descriptor number is released while a writer
// may still use it.
constexpr int kChunkBytes = 256 * 1024;

int ConnectTo(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    // The >= keeps room for the closing zero byte, which the zeroed address supplies: where
    // sun_path has 108 bytes, a path may have at most 107.
    if (size_t(bytes.size()) >= sizeof(address.sun_path)) {
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    // A server that neither reads nor closes must not hold a test for ever.
    timeval timeout{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    return fd;
}

}  // namespace

CUnfinishedFrameFlood::CUnfinishedFrameFlood(const QString& socketPath, int clients, int bytesEach)
    : m_bytesEach(bytesEach) {
    for (int i = 0; i < clients; ++i) {
        const int fd = ConnectTo(socketPath);
        if (fd < 0) {
            ++m_unconnected;
            continue;
        }
        m_fds.push_back(fd);
        m_threads.emplace_back([this, fd] { Run(fd); });
    }
}

CUnfinishedFrameFlood::~CUnfinishedFrameFlood() {
    for (int fd : m_fds) {
        ::shutdown(fd, SHUT_RDWR);  // a write still blocked returns at once
    }
    for (std::thread& thread : m_threads) {
        thread.join();
    }
    for (int fd : m_fds) {
        ::close(fd);
    }
}

bool CUnfinishedFrameFlood::Done() const {
    // Clients that failed to connect have no thread and are not waited for: with 5 clients of
    // which 2 failed, this is true once the counters add up to 3.
    return m_accepted + m_refusedWrites == int(m_threads.size());
}

int CUnfinishedFrameFlood::Accepted() const {
    return m_accepted;
}

int CUnfinishedFrameFlood::Refused() const {
    return m_unconnected + m_refusedWrites;
}

void CUnfinishedFrameFlood::Run(int fd) {
    // A request whose one string parameter never ends.
    const QByteArray head = R"({"jsonrpc":"2.0","id":1,"method":"a.b","params":[")";
    const QByteArray filler(kChunkBytes, 'x');
    const char* data = head.constData();
    qint64 size = head.size();
    qint64 left = m_bytesEach;
    while (left > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would end the test process. The smaller of left and size keeps to the budget: if
        // each send takes all it is given, 300000 bytes go out as 50 (the head), 262144 and 37806.
        const ssize_t written = ::send(fd, data, size_t(std::min(left, size)), MSG_NOSIGNAL);
        // A send that times out without moving a byte also lands here and counts as refused.
        if (written <= 0) {
            ++m_refusedWrites;
            return;
        }
        left -= written;
        data = filler.constData();
        size = filler.size();
    }
    ++m_accepted;
}

}  // namespace sxtest
