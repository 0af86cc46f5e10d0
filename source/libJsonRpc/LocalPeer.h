// Liveness checks of local (Unix domain) socket files: a server takes over a
// socket name only when nobody serves it. Any thread.
#pragma once

#include <QString>
#include <QtGlobal>

// True when a server accepts connections on socketPath now (waits at most
// timeoutMs; a server that does not answer within it counts as alive).
bool IsLocalServerAlive(const QString& socketPath, int timeoutMs = 2000);

// True when socketPath names a socket file (not following a final link).
bool IsSocketFile(const QString& socketPath);
