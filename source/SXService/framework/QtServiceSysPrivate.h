// The service's command server: serves command lines on the command socket. A
// request is ASCII text ended by "\r\n"; each line is answered "true" or "false"
// in Latin-1, without line end or other framing:
//   "alive"      -> true
//   "terminate"  -> stop hook, then the loop quits; false with CannotBeStopped
//   "pause"      -> pause hook; false without CanBeSuspended
//   "resume"     -> resume hook; false without CanBeSuspended
//   "num:<text>" -> processCommand(<text> as decimal int, 0 when no number)
//   anything else (also "num:" alone) -> false
// Empty lines are skipped. Text after a byte 0 in a read is ignored. Connections
// from another user, and connections that send more than 4 KiB without a line end,
// are dropped. Main thread (the hooks run there, one command at a time).
#pragma once

#include "framework/QtUnixServerSocket.h"

#include <QHash>
#include <QString>

class QTcpSocket;

class QtServiceSysPrivate : public QtUnixServerSocket {
    Q_OBJECT

public:
    explicit QtServiceSysPrivate(int serviceFlags, QObject* parent = nullptr);

    void setServiceFlags(int serviceFlags);

protected:
    void incomingConnection(qintptr descriptor) override;

private slots:
    void slotReady();
    void slotClosed();

private:
    // Carries out one command line; the answer.
    bool carryOut(const QString& line);

    int m_serviceFlags;
    QHash<QTcpSocket*, QString> m_pending;
};
