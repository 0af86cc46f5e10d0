// A desktop bus of the test's own: a private dbus-daemon, started once per test
// process from our bus configuration (desktopbus/session.conf) on a socket in the
// process's runtime folder, whose address is exported as the session bus before
// anything connects to one; it ends with the process. Fake desktop services
// (python scripts in desktopbus/, run by Debian's /usr/bin/python3 with
// python3-dbus and python3-gi) serve on it while their object lives. Test thread.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace sxtest {

// Starts the bus (once) and exports DBUS_SESSION_BUS_ADDRESS; false, with the
// reason in why, when it cannot run here.
bool StartPrivateSessionBus(QString* why = nullptr);

// The path of a script of desktopbus/.
QString DesktopBusScript(const QString& name);

// One fake service: the script with its arguments, running until destroyed.
class FakeBusService {
public:
    FakeBusService(const QString& script, const QStringList& arguments);
    ~FakeBusService();
    FakeBusService(const FakeBusService&) = delete;
    FakeBusService& operator=(const FakeBusService&) = delete;

    // Waits (bounded) until busName is owned on the bus; false when the script
    // never got there (its output is then printed).
    bool WaitForName(const QString& busName);

private:
    QProcess m_process;
};

}  // namespace sxtest
