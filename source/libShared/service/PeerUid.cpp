// Peer credentials of local sockets (SO_PEERCRED); see the header.
#include "service/PeerUid.h"

#include <sys/socket.h>
#include <unistd.h>

qint64 PeerUid(qintptr descriptor) {
    struct ucred credentials {};
    socklen_t size = sizeof(credentials);
    // A result of another size would leave the structure partly filled, so it counts as unreadable
    // too.
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) !=
            0 ||
        size != sizeof(credentials)) {
        return -1;
    }
    return static_cast<qint64>(credentials.uid);
}

bool IsPeerUid(qintptr descriptor, uid_t uid) {
    // Compared as 64-bit values: the -1 of a failed read cannot equal an unsigned 32-bit uid, not
    // even 4294967295.
    return PeerUid(descriptor) == static_cast<qint64>(uid);
}

bool IsPeerOwnUid(qintptr descriptor) {
    return IsPeerUid(descriptor, ::geteuid());
}
