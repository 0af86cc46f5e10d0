// Runs the framework's test service (fake_service) for the tests: control runs
// that end by themselves, service processes the test owns, and a reader for the
// hook log they share. Every child inherits this test process's data root, so the
// test's own controller and the children agree on the command socket. Test thread.
#pragma once

#include "service/QtUnixSocket.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace sxfwtest {

// The fake service program.
QString FakeProgram();

// A finished control run.
struct RunResult {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class FakeService {
public:
    // name: the service name every run gets (SX_SERVICE_NAME).
    explicit FakeService(const QString& name);
    ~FakeService();  // kills the service processes still alive, by PID

    QString name() const { return m_name; }
    QString socketPath() const;

    // Environment of the runs: the test's own, plus the name, the hook log and env.
    QProcessEnvironment environment(const QProcessEnvironment& extra = {}) const;

    // Runs the program with args (argument 0 is added) until it ends (bounded).
    RunResult run(const QStringList& args, const QProcessEnvironment& extra = {});

    // Starts a service process (QTSERVICE_RUN set) and waits until its command
    // socket answers and its start hook ran; null when not within the deadline.
    QProcess* startService(const QProcessEnvironment& extra = {});

    // Lines of the hook log, and those starting with a word ("start", "stop"...).
    QStringList hookLines() const;
    QStringList hookLines(const QString& word) const;
    // Waits until the hook log holds a line starting with word (bounded).
    bool waitForHook(const QString& word, int count = 1);

    // The hooks other than "start" in the order they ran, without their pid
    // ("stop", "command 17"...).
    QStringList hooksAfterStart() const;

    // PIDs of the processes whose start hook ran.
    QList<qint64> startedPids() const;

private:
    QString m_name;
    QString m_folder;
    QString m_log;
    std::vector<std::unique_ptr<QProcess>> m_services;
};

// An environment holding the given variables.
QProcessEnvironment Env(std::initializer_list<std::pair<const char*, const char*>> values);
// The environment that gives a service the flags.
QProcessEnvironment Flags(int flags);

// True when the process no longer runs (gone, or a zombie nobody reaped yet).
bool IsProcessGone(qint64 pid);

// A client connection to the command socket at path; null when none is made.
std::unique_ptr<QtUnixSocket> Connect(const QString& path);

// Reads from socket until it has count bytes or timeoutMs pass; what arrived.
QByteArray ReadBytes(QtUnixSocket& socket, int count, int timeoutMs = 5000);

// Sends one packet on a connection of its own and returns the answer's bytes
// (at most count, waiting at most timeoutMs).
QByteArray Ask(const QString& path, const QByteArray& packet, int count);

}  // namespace sxfwtest
