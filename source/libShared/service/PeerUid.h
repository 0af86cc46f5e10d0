// Who is at the other end of a connected local socket: servers and clients of the
// user's local sockets deal only with peers of their own user. Any thread.
#pragma once

#include <sys/types.h>
#include <QtGlobal>

// The uid the peer of the connected local socket runs under; -1 when its
// credentials cannot be read.
qint64 PeerUid(qintptr descriptor);

// True when the peer of the connected local socket runs under uid; false when it
// does not or its credentials cannot be read.
bool IsPeerUid(qintptr descriptor, uid_t uid);

// IsPeerUid with our effective uid.
bool IsPeerOwnUid(qintptr descriptor);
