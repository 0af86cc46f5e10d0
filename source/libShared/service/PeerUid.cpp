// Peer credentials of local sockets (SO_PEERCRED); see the header.
#include "service/PeerUid.h"

#include <sys/socket.h>
#include <unistd.h>

bool IsPeerUid(qintptr descriptor, uid_t uid) {
    struct ucred credentials {};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) !=
            0 ||
        size != sizeof(credentials)) {
        return false;
    }
    return credentials.uid == uid;
}

bool IsPeerOwnUid(qintptr descriptor) {
    return IsPeerUid(descriptor, ::geteuid());
}
