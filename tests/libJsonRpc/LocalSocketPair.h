// Two connected local sockets in one process, for tests that drive a JSON-RPC
// socket over a real stream: the listener lives in the test's data root.
#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QString>
#include <memory>

class CLocalSocketPair {
public:
    // Listens under name in a fresh folder, connects and accepts; false on failure.
    bool open(const QString& name);

    QLocalSocket* client() const { return m_client.get(); }
    QLocalSocket* server() const { return m_server; }

private:
    QLocalServer m_listener;
    std::unique_ptr<QLocalSocket> m_client;
    QLocalSocket* m_server = nullptr;  // child of m_listener
};

namespace sxtest {

// Reads from socket until its bytes hold needle or timeoutMs passes; returns all read.
QByteArray ReadUntil(QLocalSocket* socket, const QByteArray& needle, int timeoutMs = 5000);

}  // namespace sxtest
