// Peer and liveness checks of local sockets; see the header.
#include "LocalPeer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QLocalSocket>

bool IsPeerOwnUser(qintptr descriptor, qint64* peerUid) {
    struct ucred credentials {};
    socklen_t size = sizeof(credentials);
    const bool known = getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED,
                                  &credentials, &size) == 0 &&
                       size == sizeof(credentials);
    if (peerUid != nullptr) {
        *peerUid = known ? static_cast<qint64>(credentials.uid) : -1;
    }
    return known && credentials.uid == geteuid();
}

bool IsLocalServerAlive(const QString& socketPath, int timeoutMs) {
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    if (probe.waitForConnected(timeoutMs)) {
        probe.disconnectFromServer();
        return true;
    }
    // Only a refused or missing socket proves that nobody serves it.
    return probe.error() != QLocalSocket::ConnectionRefusedError &&
           probe.error() != QLocalSocket::ServerNotFoundError;
}

bool IsSocketFile(const QString& socketPath) {
    struct stat info {};
    return lstat(QFile::encodeName(socketPath).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}
