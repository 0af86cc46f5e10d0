// Local socket addresses; see the header.
#include "service/UnixAddress.h"

#include "log/Logger.h"

#include <QFile>
#include <cstddef>
#include <cstring>

bool MakeUnixAddress(const QString& path, sockaddr_un& address, socklen_t& length) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    // Keep a terminating zero: a path cut to fit would name another file.
    if (bytes.isEmpty() || static_cast<size_t>(bytes.size()) >= sizeof(address.sun_path)) {
        SX_LOG(QString("Socket path is too long for a local socket: %1.").arg(path));
        return false;
    }
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + bytes.size());
    return true;
}
