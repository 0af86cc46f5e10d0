// A connecting local (AF_UNIX) stream socket for the service command socket: it
// connects by path and hands the descriptor to QTcpSocket, so the usual QIODevice
// reads, writes and waits work on it. A server run by another user is refused.
// Use it on one thread, like any QTcpSocket.
#pragma once

#include <QString>
#include <QTcpSocket>

class QtUnixSocket : public QTcpSocket {
public:
    explicit QtUnixSocket(QObject* parent = nullptr);

    // Connects to the socket file at path. False (and nothing open) when the path
    // does not fit a local address, nothing accepts there within the command wait,
    // or the server does not run under our own uid.
    bool connectTo(const QString& path);
};
