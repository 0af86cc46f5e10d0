// The sxgui program's entry as a real process: a command-line action ends the
// start with 0 and no window, a copy with set-user-id rights refuses to run, and a
// start that opens the window logs its start-up costs once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <cstdio>

#include "TestEnvironment.h"
#include "core/AppPath.h"

namespace {

constexpr int kBoundMs = 60000;

struct Outcome {
    bool finished = false;
    int exitCode = -1;
    QString errorText;
};

Outcome RunProgram(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    Outcome outcome;
    outcome.finished = process.waitForFinished(kBoundMs);
    if (!outcome.finished) {
        process.kill();
        process.waitForFinished(kBoundMs);
        return outcome;
    }
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.errorText = QString::fromLocal8Bit(process.readAllStandardError());
    return outcome;
}

TEST(SxguiEntryTest, ACommandLineActionEndsTheStartWithoutAWindow) {
    const Outcome outcome = RunProgram(SX_SXGUI_BUILT, {"/l", "2"});
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errorText.toStdString();
}

TEST(SxguiEntryTest, RefusesToRunWithSetUserIdRights) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving a copy to another user needs root";
    }
    const QString copy = sxtest::MakeTempDir("setuid") + "/sxgui";
    ASSERT_TRUE(QFile::copy(SX_SXGUI_BUILT, copy));
    const uid_t nobody = 65534;
    ASSERT_EQ(chown(copy.toLocal8Bit().constData(), nobody, nobody), 0);
    ASSERT_EQ(chmod(copy.toLocal8Bit().constData(), 04755), 0);
    struct stat info {};
    ASSERT_EQ(stat(copy.toLocal8Bit().constData(), &info), 0);
    if ((info.st_mode & S_ISUID) == 0) {
        GTEST_SKIP() << "the file system drops set-user-id bits";
    }
    const Outcome outcome = RunProgram(copy, {"/l", "2"});
    ASSERT_TRUE(outcome.finished);
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_TRUE(outcome.errorText.contains("set-user-id")) << outcome.errorText.toStdString();
}

// The log files of this test's data root joined (the program's file sink flushes
// every line; its standard output is buffered in a pipe).
QString DataRootLog() {
    QString text;
    QDirIterator files(GetLogPath(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        text += QString::fromUtf8(sxtest::ReadFile(files.next()));
    }
    return text;
}

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A start that opens the window (in this test's data root, with a service name,
// an HTTP port and a service program that only fails of its own) logs one line
// with the times of the text catalogue, both style sheets and 300 icon lookups.
TEST(SxguiEntryTest, AWindowStartLogsItsStartUpCostsOnce) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SX_SERVICE_NAME", QString("sxservice-entry%1").arg(getpid()));
    env.insert("SX_SERVICE_PROGRAM", sxtest::TestRoot() + "/no-such-service");
    env.insert("SX_RPC_HTTP_PORT", QString::number(FreePort()));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(SX_SXGUI_BUILT, {"/ns"});
    ASSERT_TRUE(program.waitForStarted(kBoundMs));
    const QRegularExpression line(
        "Start-up costs: text catalogue [0-9.]+ ms, style sheets [0-9.]+ ms, 300 icon lookups "
        "[0-9.]+ ms \\([0-9]+ suffixes\\)\\.");
    const bool logged =
        sxtest::WaitUntil([&] { return line.match(DataRootLog()).hasMatch(); }, kBoundMs);
    program.kill();
    program.waitForFinished(kBoundMs);
    ASSERT_TRUE(logged) << DataRootLog().toStdString();
    const QString log = DataRootLog();
    EXPECT_EQ(log.count("Start-up costs:"), 1);
    std::printf("%s\n", qPrintable(line.match(log).captured(0)));
}

}  // namespace
