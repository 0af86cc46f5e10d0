// Test command-socket server; see the header.
#include "CommandServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cstring>

// On a failure the constructor returns with m_listenFd still -1 and no thread started; callers
// find out through IsListening.
CommandServer::CommandServer(const QString& path, Reply reply, const QByteArray& answer)
    : m_path(path), m_reply(reply), m_answer(answer) {
    if (::pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        return;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    // At most one byte less than the field is copied, and the structure starts zeroed, so the path
    // stays zero-terminated.
    std::memcpy(address.sun_path, bytes.constData(),
                std::min(sizeof(address.sun_path) - 1, size_t(bytes.size())));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // bind fails when a file already exists at the path, so a leftover socket file is removed
    // first.
    QFile::remove(path);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, 5) != 0) {
        ::close(fd);
        return;
    }
    // Must be set before the thread starts, because Serve reads it there without a lock.
    m_listenFd = fd;
    m_thread = std::thread([this] { Serve(); });
}

// The order matters: wake the thread, join it, and only then close the descriptors, which the
// thread may be polling until it ends.
CommandServer::~CommandServer() {
    if (m_stopPipe[1] >= 0) {
        const char stop = 's';
        // The byte is never read back, so the pipe stays readable and ends each later WaitReadable
        // too, both in Handle and in the Serve loop around it.
        [[maybe_unused]] const ssize_t written = ::write(m_stopPipe[1], &stop, 1);
    }
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        QFile::remove(m_path);
    }
    for (const int fd : m_stopPipe) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

QList<QByteArray> CommandServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// True when fd can be read; false once the server is told to end.
bool CommandServer::WaitReadable(int fd) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
    // Tries again when poll is interrupted by a signal.
    while (::poll(fds, 2, -1) < 0) {
    }
    // The stop request wins even if fd is ready as well. A closed peer also counts as readable,
    // and the read that follows then reports the end.
    return (fds[1].revents & POLLIN) == 0;
}

void CommandServer::Serve() {
    while (WaitReadable(m_listenFd)) {
        const int connection = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            Handle(connection);
            ::close(connection);
        }
    }
}

void CommandServer::Handle(int connection) {
    QByteArray request;
    char buffer[256];
    // Reads until the line end, the client's close or the stop request. Whatever has arrived by
    // then is recorded, even nothing.
    while (!request.contains("\r\n") && WaitReadable(connection)) {
        const ssize_t got = ::read(connection, buffer, sizeof(buffer));
        if (got <= 0) {
            break;
        }
        request.append(buffer, int(got));
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before the reply or the close, so a client that has seen either one finds its
        // request already in the list.
        m_requests.append(request);
    }
    if (m_reply == Reply::Answer) {
        // The client may have gone already: no SIGPIPE for that.
        [[maybe_unused]] const ssize_t sent =
            ::send(connection, m_answer.constData(), size_t(m_answer.size()), MSG_NOSIGNAL);
    } else if (m_reply == Reply::Hold) {
        // Passes the stop pipe as the descriptor to wait for, so nothing the client does ends the
        // hold.
        WaitReadable(m_stopPipe[0]);
    }
}
