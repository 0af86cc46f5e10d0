// Liveness checks of local sockets; see the header.
#include "LocalPeer.h"

#include <sys/stat.h>

#include <QFile>
#include <QLocalSocket>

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
