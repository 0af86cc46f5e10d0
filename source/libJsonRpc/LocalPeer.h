// Checks on the far end of a connected local (Unix domain) socket: a server serves
// only peers running as its own user. Any thread.
#pragma once

#include <QString>
#include <QtGlobal>

// True when the peer of the connected socket runs under our effective uid; false
// when it does not or its credentials cannot be read. peerUid, when given, receives
// the peer's uid (or -1 when unknown).
bool IsPeerOwnUser(qintptr descriptor, qint64* peerUid = nullptr);

// True when a server accepts connections on socketPath now (waits at most
// timeoutMs; a server that does not answer within it counts as alive).
bool IsLocalServerAlive(const QString& socketPath, int timeoutMs = 2000);

// True when socketPath names a socket file (not following a final link).
bool IsSocketFile(const QString& socketPath);
