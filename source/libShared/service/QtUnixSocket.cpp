// Connecting local stream socket; see the header.
#include "service/QtUnixSocket.h"

#include "log/Logger.h"
#include "service/CommandWait.h"
#include "service/PeerUid.h"
#include "service/UnixAddress.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// A blocking connect to a local socket waits while the server's backlog is full;
// the send time-out bounds that wait.
void BoundConnectWait(int fd) {
    const int waitMs = ServiceCommandWaitMs();
    struct timeval limit {};
    limit.tv_sec = waitMs / 1000;
    limit.tv_usec = (waitMs % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
}

// A connected descriptor whose peer is our own user, or -1.
int ConnectOwnUser(const QString& path) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!MakeUnixAddress(path, address, length)) {
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    BoundConnectWait(fd);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    if (!IsPeerOwnUid(fd)) {
        SX_LOG(QString("Refused local socket %1: its server runs as another user.").arg(path));
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

QtUnixSocket::QtUnixSocket(QObject* parent) : QTcpSocket(parent) {}

bool QtUnixSocket::connectTo(const QString& path) {
    if (state() != UnconnectedState) {
        abort();
    }
    const int fd = ConnectOwnUser(path);
    if (fd < 0) {
        return false;
    }
    if (!setSocketDescriptor(fd, ConnectedState, ReadWrite)) {
        ::close(fd);
        return false;
    }
    return true;
}
