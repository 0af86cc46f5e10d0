// Runs the framework's test service; see the header.
#include "FakeServiceRunner.h"

#include "TestEnvironment.h"
#include "service/QtServiceController.h"

#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

namespace sxfwtest {

namespace {

constexpr int kRunTimeoutMs = 30000;

// Numbers both the folders and the output files of the runs, across all FakeService objects, so no
// name repeats within the test process. It is a plain int and relies on use from one thread.
int g_runCount = 0;

}  // namespace

QString FakeProgram() {
    return QStringLiteral(SX_FAKE_SERVICE);
}

FakeService::FakeService(const QString& name)
    : m_name(name), m_folder(sxtest::MakeTempDir("fake-" + QString::number(++g_runCount))) {
    m_log = m_folder + "/hooks.log";
}

FakeService::~FakeService() {
    // The hook log also names services that a control run started detached, for which no QProcess
    // exists here. This pass must come while the log can still be read; the loop below then ends
    // the processes this object owns.
    for (const qint64 pid : startedPids()) {
        if (pid != ::getpid() && !IsProcessGone(pid)) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
    for (auto& service : m_services) {
        service->kill();
        service->waitForFinished(5000);
    }
}

QString FakeService::socketPath() const {
    return QtServiceController::socketPath(m_name);
}

QProcessEnvironment FakeService::environment(const QProcessEnvironment& extra) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The test process may itself have this variable set, and a control run must not inherit it.
    // Values from extra go in last, so they can replace the name and the log path.
    env.remove("QTSERVICE_RUN");
    env.insert("SX_SERVICE_NAME", m_name);
    env.insert("FAKE_SERVICE_LOG", m_log);
    for (const QString& key : extra.keys()) {
        env.insert(key, extra.value(key));
    }
    return env;
}

RunResult FakeService::run(const QStringList& args, const QProcessEnvironment& extra) {
    // Files, not pipes: a detached service inherits them and outlives the run.
    const QString base = QString("%1/run%2").arg(m_folder).arg(++g_runCount);
    QProcess process;
    process.setProcessEnvironment(environment(extra));
    process.setStandardOutputFile(base + ".out");
    process.setStandardErrorFile(base + ".err");
    process.start(FakeProgram(), args);
    RunResult result;
    // A run that exceeds the limit is killed and reaped, so its output files can be read. It then
    // counts as a crash exit and reports -1.
    result.finished = process.waitForFinished(kRunTimeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = sxtest::ReadFile(base + ".out");
    result.err = sxtest::ReadFile(base + ".err");
    return result;
}

QProcess* FakeService::startService(const QProcessEnvironment& extra) {
    QProcessEnvironment env = environment(extra);
    // Inserted after environment(), which removes the inherited value, so neither that removal nor
    // extra can undo it.
    env.insert("QTSERVICE_RUN", "1");
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(FakeProgram(), QStringList());
    // Stays valid after the move: the vector holds the owning pointers, and its growth does not
    // move the QProcess objects.
    QProcess* started = process.get();
    m_services.push_back(std::move(process));
    // The socket listens before the loop runs the start hook: wait for both.
    const QtServiceController controller(m_name);
    // Also ends when the process has died, to avoid waiting out the deadline; the return below
    // checks the state again for that reason. The PID is looked up because the log may hold starts
    // of earlier services of this object.
    const bool serving = sxtest::WaitUntil([&] {
        if (started->state() == QProcess::NotRunning) {
            return true;
        }
        return controller.isRunning() && startedPids().contains(started->processId());
    });
    return serving && started->state() != QProcess::NotRunning ? started : nullptr;
}

QStringList FakeService::hookLines() const {
    return QString::fromUtf8(sxtest::ReadFile(m_log)).split('\n', Qt::SkipEmptyParts);
}

QStringList FakeService::hookLines(const QString& word) const {
    QStringList found;
    for (const QString& line : hookLines()) {
        // The added space keeps a word from matching a longer one that begins with it.
        if (line.startsWith(word + ' ')) {
            found << line;
        }
    }
    return found;
}

bool FakeService::waitForHook(const QString& word, int count) {
    // Counts from the beginning of the log, not from this call: to wait for a second start, pass
    // 2.
    return sxtest::WaitUntil([&] { return hookLines(word).size() >= count; });
}

QStringList FakeService::hooksAfterStart() const {
    QStringList hooks;
    for (const QString& line : hookLines()) {
        if (!line.startsWith("start ")) {
            // Keeps the text before the PID field, so "command 17 pid=42" becomes "command 17".
            hooks << line.section(" pid=", 0, 0);
        }
    }
    return hooks;
}

QList<qint64> FakeService::startedPids() const {
    static const QRegularExpression pidField("pid=(\\d+)");
    QList<qint64> pids;
    for (const QString& line : hookLines("start")) {
        const QRegularExpressionMatch match = pidField.match(line);
        if (match.hasMatch()) {
            pids << match.captured(1).toLongLong();
        }
    }
    return pids;
}

QProcessEnvironment Env(std::initializer_list<std::pair<const char*, const char*>> values) {
    QProcessEnvironment env;
    for (const auto& value : values) {
        env.insert(value.first, value.second);
    }
    return env;
}

QProcessEnvironment Flags(int flags) {
    QProcessEnvironment env;
    env.insert("FAKE_SERVICE_FLAGS", QString::number(flags));
    return env;
}

bool IsProcessGone(qint64 pid) {
    const QByteArray stat = sxtest::ReadFile(QString("/proc/%1/stat").arg(pid));
    // "<pid> (<command>) <state> ...": the state follows the last ')'.
    const int close = stat.lastIndexOf(')');
    // An unreadable or cut-off entry counts as gone. In "42 (fake) S" the last ')' is at index 8
    // and the state at 10. Searching from the end matters because the command name may itself
    // contain ')'.
    if (close < 0 || close + 2 >= stat.size()) {
        return true;
    }
    const char state = stat.at(close + 2);
    return state == 'Z' || state == 'X';
}

std::unique_ptr<QtUnixSocket> Connect(const QString& path) {
    auto socket = std::make_unique<QtUnixSocket>();
    return socket->connectTo(path) ? std::move(socket) : nullptr;
}

QByteArray ReadBytes(QtUnixSocket& socket, int count, int timeoutMs) {
    QByteArray received;
    // One deadline covers the whole read, so data trickling in cannot extend it. The result can be
    // longer than count, since readAll takes whatever has arrived.
    const QDeadlineTimer deadline(timeoutMs);
    while (received.size() < count && !deadline.hasExpired()) {
        // Buffered bytes are checked first, because waiting for new data would stall when the
        // answer is already here.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(deadline.remainingTime())) {
            break;
        }
        received += socket.readAll();
    }
    return received;
}

QByteArray Ask(const QString& path, const QByteArray& packet, int count) {
    const std::unique_ptr<QtUnixSocket> socket = Connect(path);
    // Without a connection the result is empty, so a caller comparing it with an expected answer
    // fails there.
    if (!socket) {
        return QByteArray();
    }
    socket->write(packet);
    socket->flush();
    return ReadBytes(*socket, count);
}

}  // namespace sxfwtest
