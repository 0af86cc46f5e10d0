// The service's command server; see the header.
#include "framework/QtServiceSysPrivate.h"

#include "framework/QtServiceBase.h"
#include "framework/QtServiceBasePrivate.h"
#include "log/Logger.h"
#include "service/PeerUid.h"

#include <unistd.h>

#include <QPointer>
#include <QTcpSocket>

namespace {

// A client that sends this much without a line end is no client of ours.
constexpr int kMaxPendingChars = 4096;

const QLatin1String kLineEnd("\r\n");
const QLatin1String kNumberPrefix("num:");

// The received bytes up to the first byte 0.
QString ReceivedText(const QByteArray& bytes) {
    // Latin-1 turns each byte into one character, so a read that ends anywhere in a line can be
    // joined to the next one without a broken character.
    const int zero = bytes.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? bytes : bytes.left(zero));
}

}  // namespace

QtServiceSysPrivate::QtServiceSysPrivate(int serviceFlags, QObject* parent)
    : QtUnixServerSocket(parent), m_serviceFlags(serviceFlags) {}

void QtServiceSysPrivate::setServiceFlags(int serviceFlags) {
    m_serviceFlags = serviceFlags;
}

void QtServiceSysPrivate::incomingConnection(qintptr descriptor) {
    // Until a QTcpSocket has taken the descriptor it belongs to this function, so each early
    // return has to close it. The check comes before any byte is read from the peer.
    if (!IsPeerOwnUid(descriptor)) {
        SX_LOG("Refused a command socket connection from another user.");
        ::close(static_cast<int>(descriptor));
        return;
    }
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        SX_LOG(
            QString("Could not serve a command socket connection: %1.").arg(socket->errorString()));
        delete socket;
        ::close(static_cast<int>(descriptor));
        return;
    }
    // An entry here marks the connection as served, and slotReady ignores sockets without one. It
    // is made before the signals are connected so that the first data finds it.
    m_pending.insert(socket, QString());
    connect(socket, &QTcpSocket::readyRead, this, &QtServiceSysPrivate::slotReady);
    connect(socket, &QTcpSocket::disconnected, this, &QtServiceSysPrivate::slotClosed);
}

void QtServiceSysPrivate::slotReady() {
    // A hook may run a nested loop in which this connection closes and goes away.
    QPointer<QTcpSocket> socket = qobject_cast<QTcpSocket*>(sender());
    if (socket.isNull() || !m_pending.contains(socket.data())) {
        return;
    }
    // A command may arrive in pieces: "ali" followed by "ve\r\n" is joined to "alive" here and
    // answered once.
    m_pending[socket.data()] += ReceivedText(socket->readAll());
    // Both conditions are tested again for each line, because the hook run for the previous one
    // may have let the connection close.
    while (!socket.isNull() && m_pending.contains(socket.data())) {
        // Looked up anew in each round: a hook that lets connections come or go changes the hash,
        // which can invalidate an older reference.
        QString& pending = m_pending[socket.data()];
        const int end = pending.indexOf(kLineEnd);
        if (end < 0) {
            break;
        }
        // The line leaves the buffer before it is carried out, so a nested loop that re-enters
        // this slot cannot run it twice. For "alive\r\nnum:5\r\n", end is 5 and 7 characters go,
        // leaving "num:5\r\n".
        const QString line = pending.left(end);
        pending.remove(0, end + kLineEnd.size());
        // A stray line end is skipped, so the lines after it are answered now.
        if (line.isEmpty()) {
            continue;
        }
        const QByteArray answer = carryOut(line) ? "true" : "false";
        if (!socket.isNull()) {
            socket->write(answer);
            // Hands the answer to the system now instead of waiting for the event loop, which is
            // about to quit after "terminate".
            socket->flush();
        }
    }
    // Tested after the loop, so only the unfinished rest counts: a long burst of complete lines is
    // served. A connection already removed yields an empty string and passes.
    if (!socket.isNull() && m_pending.value(socket.data()).size() > kMaxPendingChars) {
        SX_LOG("Dropped a command socket connection that sent no line end.");
        // abort() may emit disconnected and so run slotClosed at once; removing a missing entry
        // and asking for deletion twice are both harmless.
        m_pending.remove(socket.data());
        socket->abort();
        socket->deleteLater();
    }
}

void QtServiceSysPrivate::slotClosed() {
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (socket == nullptr) {
        return;
    }
    m_pending.remove(socket);
    // Deletion waits for the loop because the socket is still emitting the signal that led here.
    socket->deleteLater();
}

bool QtServiceSysPrivate::carryOut(const QString& line) {
    // This server is owned by the service's record, which is destroyed before instance() is
    // cleared, so the pointer is valid for each command.
    QtServiceBase* service = QtServiceBase::instance();
    if (line == QLatin1String("alive")) {
        return true;
    }
    if (line == QLatin1String("terminate")) {
        if ((m_serviceFlags & QtServiceBase::CannotBeStopped) != 0) {
            return false;
        }
        // The loop quits once control is back in it, after the answer went out.
        service->d_ptr->stopService();
        return true;
    }
    if (line == QLatin1String("pause") || line == QLatin1String("resume")) {
        if ((m_serviceFlags & QtServiceBase::CanBeSuspended) == 0) {
            return false;
        }
        if (line == QLatin1String("pause")) {
            service->pause();
        } else {
            service->resume();
        }
        return true;
    }
    // The answer is true even when the text is no number: "num:12" passes 12 to the hook,
    // "num:abc" passes 0.
    if (line.startsWith(kNumberPrefix) && line.size() > kNumberPrefix.size()) {
        service->processCommand(line.mid(kNumberPrefix.size()).toInt());
        return true;
    }
    return false;
}
