// The stand-in command socket (see FakeCommandSocket.h).
#include "FakeCommandSocket.h"

#include <QLocalSocket>
#include <QTimer>

#include "service/QtServiceController.h"
#include "service/ServiceName.h"

// Hands whatever bytes are readable to Take, then answers at once; since the close is left to a
// timer, "terminate" still gets its reply, even with a delay of 0.
CFakeCommandSocket::CFakeCommandSocket(int endsAfterMs) : m_nEndsAfterMs(endsAfterMs) {
    QObject::connect(&m_server, &QLocalServer::newConnection, [this] {
        QLocalSocket* client = m_server.nextPendingConnection();
        QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] {
            Take(client->readAll());
            client->write("true");
        });
    });
}

bool CFakeCommandSocket::Listen() {
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    return m_server.listen(QtServiceController::socketPath(IndexServiceName()));
}

void CFakeCommandSocket::Take(const QByteArray& command) {
    // Commands are joined without a separator, in order of arrival.
    m_commands += command;
    // Only the start of this one read is compared, not the collected text.
    if (command.startsWith("terminate") && m_nEndsAfterMs >= 0) {
        // Closing removes the socket file: the service has ended.
        QTimer::singleShot(m_nEndsAfterMs, &m_server, &QLocalServer::close);
    }
}
