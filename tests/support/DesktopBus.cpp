// The tests' private desktop bus (see DesktopBus.h).
#include "DesktopBus.h"

#include <signal.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

#include "TestEnvironment.h"

namespace sxtest {
namespace {

constexpr char kPython[] = "/usr/bin/python3";
constexpr char kDaemon[] = "/usr/bin/dbus-daemon";
constexpr int kBusWaitMs = 60000;

qint64 g_daemonPid = 0;

void EndDaemon() {
    if (g_daemonPid > 0) {
        ::kill(pid_t(g_daemonPid), SIGTERM);
    }
}

// The bus and its services see nothing of the test's data root, so the tests that
// end every process of their data root leave them alone.
QProcessEnvironment BusProcessEnvironment() {
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty()) {
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    }
    return env;
}

bool CanConnect(const QString& address) {
    const QString name = QStringLiteral("sxtest-bus-probe");
    const bool connected = QDBusConnection::connectToBus(address, name).isConnected();
    QDBusConnection::disconnectFromBus(name);
    return connected;
}

bool Missing(const char* program, const char* package, QString* why) {
    if (QFileInfo(QString::fromLatin1(program)).isExecutable()) {
        return false;
    }
    if (why) {
        *why = QStringLiteral("%1 is missing (scripts/install-deps.sh installs %2)")
                   .arg(program, package);
    }
    return true;
}

}  // namespace

bool StartPrivateSessionBus(QString* why) {
    static bool started = false;
    if (started) {
        return true;
    }
    if (Missing(kDaemon, "dbus-daemon", why) || Missing(kPython, "python3", why)) {
        return false;
    }
    const QString socket = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/test-bus");
    const QString address = QStringLiteral("unix:path=") + socket;
    // Never destroyed: the daemon must outlive every connection, and it ends with
    // this process also when the process dies (setpriv's parent-death signal).
    auto* daemon = new QProcess;
    daemon->setProcessEnvironment(BusProcessEnvironment());
    daemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon->start(
        QStringLiteral("/usr/bin/setpriv"),
        {QStringLiteral("--pdeathsig"), QStringLiteral("TERM"), QString::fromLatin1(kDaemon),
         QStringLiteral("--config-file=") + DesktopBusScript("session.conf"),
         QStringLiteral("--address=") + address, QStringLiteral("--nofork"),
         QStringLiteral("--nopidfile")});
    g_daemonPid = daemon->waitForStarted(kBusWaitMs) ? daemon->processId() : 0;
    if (g_daemonPid <= 0) {
        if (why) {
            *why = QStringLiteral("dbus-daemon did not start");
        }
        return false;
    }
    std::atexit(EndDaemon);
    const bool answered = WaitUntil(
        [&] { return daemon->state() == QProcess::NotRunning || CanConnect(address); }, kBusWaitMs);
    if (!answered || daemon->state() == QProcess::NotRunning) {
        if (why) {
            *why = QStringLiteral("the private bus never answered");
        }
        return false;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    started = true;
    return true;
}

QString DesktopBusScript(const QString& name) {
    return QStringLiteral(SX_DESKTOP_BUS_DIR "/") + name;
}

FakeBusService::FakeBusService(const QString& script, const QStringList& arguments) {
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setProcessEnvironment(BusProcessEnvironment());
    m_process.start(QStringLiteral("/usr/bin/setpriv"),
                    QStringList{QStringLiteral("--pdeathsig"), QStringLiteral("KILL"),
                                QString::fromLatin1(kPython), DesktopBusScript(script)} +
                        arguments);
}

FakeBusService::~FakeBusService() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
}

bool FakeBusService::WaitForName(const QString& busName) {
    const bool owned = WaitUntil(
        [&] {
            return m_process.state() == QProcess::NotRunning ||
                   QDBusConnection::sessionBus().interface()->isServiceRegistered(busName);
        },
        kBusWaitMs);
    if (owned && m_process.state() != QProcess::NotRunning) {
        return true;
    }
    std::fprintf(stderr, "%s\n", m_process.readAll().constData());
    return false;
}

}  // namespace sxtest
