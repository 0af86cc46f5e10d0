// Listening local stream socket; see the header.
#include "framework/QtUnixServerSocket.h"

#include "log/Logger.h"
#include "service/QtUnixSocket.h"
#include "service/UnixAddress.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

namespace {

constexpr int kBacklog = 5;

// True when a file at path answers connections: a live server owns that name.
bool IsServedElsewhere(const QString& path) {
    struct stat info {};
    // With nothing at the path there is no one to ask, so the probe is skipped. A file that is
    // there but refuses the connection counts as stale.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return false;
    }
    QtUnixSocket probe;
    return probe.connectTo(path);
}

// A listening owner-only socket at address, or -1 (errno says why).
int ListenAt(const QString& path, const sockaddr_un& address, socklen_t length) {
    // Close-on-exec keeps programs started by this process from inheriting the listening socket
    // and holding it open.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        // close() may overwrite errno, which setPath turns into its log text, so the value is
        // saved around it. The path is not removed here, as this call did not create the file
        // there.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // The mode is set between bind and listen: no client can connect before listen, so the first
    // one already meets the owner-only permissions. From bind on the file is ours, so a failure
    // also removes it.
    if (::chmod(QFile::encodeName(path).constData(), 0600) != 0 || ::listen(fd, kBacklog) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(QFile::encodeName(path).constData());
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

QtUnixServerSocket::QtUnixServerSocket(QObject* parent) : QTcpServer(parent) {}

QtUnixServerSocket::~QtUnixServerSocket() {
    close();
}

void QtUnixServerSocket::setPath(const QString& path) {
    // Each early return leaves the path empty, which keeps close() from removing a file this
    // object does not own.
    m_path.clear();
    sockaddr_un address{};
    socklen_t length = 0;
    if (!MakeUnixAddress(path, address, length)) {
        return;
    }
    // Has to come before the unlink below, which would otherwise take the name away from a live
    // server and leave it unreachable.
    if (IsServedElsewhere(path)) {
        SX_LOG(QString("Local socket %1 is served by another process; not listening.").arg(path));
        return;
    }
    // Left by a process that ended without closing it.
    ::unlink(QFile::encodeName(path).constData());
    const int fd = ListenAt(path, address, length);
    if (fd < 0) {
        SX_LOG(QString("Could not listen on local socket %1: %2.")
                   .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    // On success the base class owns the descriptor; on failure it is still ours, so both it and
    // the file are cleaned up by hand.
    if (!setSocketDescriptor(fd)) {
        SX_LOG(QString("Could not serve local socket %1: %2.").arg(path, errorString()));
        ::close(fd);
        ::unlink(QFile::encodeName(path).constData());
        return;
    }
    // Set last: a non-empty path means that this object is listening and must remove the file.
    m_path = path;
}

void QtUnixServerSocket::close() {
    QTcpServer::close();
    // Clearing the path makes a second call harmless, as when the destructor follows an explicit
    // close.
    if (!m_path.isEmpty()) {
        QFile::remove(m_path);
        m_path.clear();
    }
}

QString QtUnixServerSocket::path() const {
    return m_path;
}
