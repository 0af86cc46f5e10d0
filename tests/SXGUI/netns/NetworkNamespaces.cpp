// The test's two network namespaces; see the header.
#include "NetworkNamespaces.h"

#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>

#include "TestEnvironment.h"

namespace sxtest {

namespace {

// Builds two linked network namespaces by running `ip` commands and takes them apart again. The
// names are fixed at construction; Create notes each namespace in m_made once it exists, so the
// destructor also cleans up after a Create that stopped halfway. Before a namespace is deleted,
// its processes are killed and waited for.
constexpr int kIpWaitMs = 20000;
constexpr int kProcessEndMs = 20000;
constexpr char kPrefix[] = "/30";

// An empty list also comes back when `ip` did not start or ran out of time, so it is no proof that
// the namespace is empty.
QStringList PidsIn(const QString& name) {
    QProcess ip;
    ip.start("ip", {"netns", "pids", name});
    if (!ip.waitForFinished(kIpWaitMs)) {
        ip.kill();
        ip.waitForFinished(kIpWaitMs);
        return {};
    }
    return QString::fromLatin1(ip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

}  // namespace

// Linux allows interface names of 15 characters at most: "sxva" with a seven-digit process id
// makes 11.
NetworkNamespaces::NetworkNamespaces()
    : m_nameA(QString("sxa%1").arg(getpid())),
      m_nameB(QString("sxb%1").arg(getpid())),
      m_vethA(QString("sxva%1").arg(getpid())),
      m_vethB(QString("sxvb%1").arg(getpid())) {}

NetworkNamespaces::~NetworkNamespaces() {
    QString why;
    for (const QString& name : m_made) {
        // Deleting only removes the name while a process still lives inside, and the namespace
        // would stay with it; hence the processes end first.
        EndProcessesIn(name);
        if (!Ip({"netns", "del", name}, why)) {
            std::fprintf(stderr, "network namespace %s stays: %s\n", qPrintable(name),
                         qPrintable(why));
        }
    }
    // A veth still outside the namespaces (a failed move) goes on its own.
    if (QDir("/sys/class/net/" + m_vethA).exists() && !Ip({"link", "del", m_vethA}, why)) {
        std::fprintf(stderr, "veth %s stays: %s\n", qPrintable(m_vethA), qPrintable(why));
    }
}

QString NetworkNamespaces::Unusable() {
    if (geteuid() != 0) {
        return "network namespaces need root; run as root to test remote search between them";
    }
    if (QStandardPaths::findExecutable("ip").isEmpty()) {
        return "`ip` is not installed (scripts/install-deps.sh installs iproute2)";
    }
    // An empty answer covers only root and the `ip` program; a refusal by the system shows up in
    // Create.
    return QString();
}

bool NetworkNamespaces::Create(QString& why) {
    for (const QString& name : {m_nameA, m_nameB}) {
        if (!Ip({"netns", "add", name}, why)) {
            return false;
        }
        m_made << name;
    }
    // The order matters: the pair is made in the current namespace, each end is then moved, and
    // only afterwards gets its address and is set up, because a move takes an interface down and
    // drops its addresses. The /30 holds just two host addresses, .1 and .2, so the ends reach
    // each other without a route.
    const QStringList steps[] = {
        {"link", "add", m_vethA, "type", "veth", "peer", "name", m_vethB},
        {"link", "set", m_vethA, "netns", m_nameA},
        {"link", "set", m_vethB, "netns", m_nameB},
        {"-n", m_nameA, "addr", "add", QString(kAddressA) + kPrefix, "dev", m_vethA},
        {"-n", m_nameB, "addr", "add", QString(kAddressB) + kPrefix, "dev", m_vethB},
        {"-n", m_nameA, "link", "set", m_vethA, "up"},
        {"-n", m_nameB, "link", "set", m_vethB, "up"},
        {"-n", m_nameA, "link", "set", "lo", "up"},
        {"-n", m_nameB, "link", "set", "lo", "up"},
        // Programs must be able to run inside (a sandbox may refuse the remount).
        {"netns", "exec", m_nameB, "true"},
    };
    for (const QStringList& step : steps) {
        if (!Ip(step, why)) {
            return false;
        }
    }
    return true;
}

bool NetworkNamespaces::Ip(const QStringList& args, QString& why) {
    QProcess ip;
    ip.start("ip", args);
    if (!ip.waitForFinished(kIpWaitMs)) {
        ip.kill();
        ip.waitForFinished(kIpWaitMs);
        why = "`ip " + args.join(' ') + "` did not end";
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is tested for separately.
    if (ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0) {
        why = "`ip " + args.join(' ') + "`: " + QString::fromLocal8Bit(ip.readAllStandardError());
        return false;
    }
    return true;
}

void NetworkNamespaces::EndProcessesIn(const QString& name) const {
    for (const QString& text : PidsIn(name)) {
        bool number = false;
        const qint64 pid = text.trimmed().toLongLong(&number);
        // kill() takes 0 and negative numbers as process groups, and 1 is init; none of these may
        // be hit.
        if (number && pid > 1) {
            ::kill(pid_t(pid), SIGKILL);
        }
    }
    // SIGKILL takes effect a little later, so the list is polled. The result is not used: after
    // the time limit the deletion is tried anyway.
    WaitUntil([&] { return PidsIn(name).isEmpty(); }, kProcessEndMs);
}

}  // namespace sxtest
