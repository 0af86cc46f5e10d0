// The sxgui program's entry as a real process: a command-line action ends the
// start with 0 and no window, and a copy with set-user-id rights refuses to run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>

#include "TestEnvironment.h"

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

}  // namespace
