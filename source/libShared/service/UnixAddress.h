// The address of a local socket file, shared by the service's command socket
// server and its clients so both treat a path alike: the file-system encoding of
// the path in a zeroed sockaddr_un. Any thread.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <QString>

// Fills address and length (family field plus path bytes). A path that does not fit
// the address field with its terminating zero is refused: false and one log line.
bool MakeUnixAddress(const QString& path, sockaddr_un& address, socklen_t& length);
