// Two connected local sockets in one process (see LocalSocketPair.h).
#include "LocalSocketPair.h"

#include "TestEnvironment.h"

// Joins both ends of a local connection inside one process: it listens on a path in a fresh
// folder, connects a client, then waits until the listener can hand out the accepted end.
// ReadUntil gathers what an end receives.
bool CLocalSocketPair::open(const QString& name) {
    const QString path = sxtest::MakeTempDir("sock-" + name) + "/" + name;
    if (!m_listener.listen(path)) {
        return false;
    }
    m_client = std::make_unique<QLocalSocket>();
    m_client->connectToServer(path);
    if (!m_client->waitForConnected(5000)) {
        return false;
    }
    if (!sxtest::WaitUntil([this] { return m_listener.hasPendingConnections(); }, 30000)) {
        return false;
    }
    m_server = m_listener.nextPendingConnection();
    return m_server != nullptr;
}

namespace sxtest {

QByteArray ReadUntil(QLocalSocket* socket, const QByteArray& needle, int timeoutMs) {
    QByteArray bytes;
    WaitUntil(
        [&] {
            // The predicate drains the socket itself, so bytes that came along behind needle are
            // returned too and cannot be read again.
            bytes += socket->readAll();
            return bytes.contains(needle);
        },
        timeoutMs);
    return bytes;
}

}  // namespace sxtest
