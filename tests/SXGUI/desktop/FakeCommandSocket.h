// A stand-in for the index service's command socket, in the test process: it
// answers every command "true". So it plays a service whose JSON-RPC side is gone,
// or, told to end ("terminate"), one that ends only endsAfterMs later (never when
// negative). Test thread; serves while the thread runs its event loop.
#pragma once

#include <QByteArray>
#include <QLocalServer>

class CFakeCommandSocket {
public:
    explicit CFakeCommandSocket(int endsAfterMs = -1);

    // Listens on the index service's command socket path.
    bool Listen();
    QByteArray Commands() const { return m_commands; }

private:
    void Take(const QByteArray& command);

    QLocalServer m_server;
    QByteArray m_commands;
    const int m_nEndsAfterMs;
};
