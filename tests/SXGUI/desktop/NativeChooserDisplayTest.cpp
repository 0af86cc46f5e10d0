// The whole chain on a real display: on a deepin desktop the folder choice goes to
// the real sxnativehelper, whose folder dialog xdotool (XTest) fills in like a
// user: the typed folder comes back to the caller. The test runs itself again
// under `xvfb-run -a`; it is skipped, saying why, where xvfb-run or xdotool is
// missing. The dialog is photographed to build/screenshots/desktop/.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <memory>

#include "TestEnvironment.h"
#include "desktop/FolderChooser.h"

namespace {

constexpr char kOnDisplay[] = "SX_CHOOSER_ON_XVFB";
constexpr int kStepMs = 60000;

bool Run(const QString& program, const QStringList& args, QString* output = nullptr) {
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(kStepMs)) {
        process.kill();
        process.waitForFinished(kStepMs);
        return false;
    }
    if (output) {
        *output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The user: finds the dialog by its caption, gives it the keyboard, replaces the
// folder field's text with folder and presses Return.
bool TypeFolderInto(const QString& caption, const QString& folder) {
    QString window;
    if (!Run("xdotool", {"search", "--sync", "--onlyvisible", "--name", caption}, &window)) {
        return false;
    }
    window = window.section('\n', 0, 0);
    Run(SX_SCREEN_GRAB, {SX_SCREENSHOT_DIR "/desktop/native-chooser.png"});
    return Run("xdotool", {"windowfocus", "--sync", window}) &&
           Run("xdotool", {"key", "--clearmodifiers", "ctrl+a"}) &&
           Run("xdotool", {"type", "--delay", "20", folder}) && Run("xdotool", {"key", "Return"});
}

// A dialog nobody could fill in would wait for ever: end the helpers this process
// started (by their ids).
void EndOwnHelpers() {
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray stat = sxtest::ReadFile("/proc/" + pid + "/stat");
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (stat.contains("(sxnativehelper)") && fields.size() > 1 &&
            fields.at(1) == self.toLatin1()) {
            ::kill(pid.toInt(), SIGKILL);
        }
    }
}

int RunCopyOnDisplay() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess copy;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kOnDisplay, "1");
    copy.setProcessEnvironment(env);
    copy.setProcessChannelMode(QProcess::ForwardedChannels);
    copy.start("xvfb-run",
               {"-a", "-s", "-screen 0 1280x800x24", QCoreApplication::applicationFilePath(),
                QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    if (!copy.waitForFinished(4 * kStepMs)) {
        copy.kill();
        copy.waitForFinished(kStepMs);
        return -1;
    }
    return copy.exitStatus() == QProcess::NormalExit ? copy.exitCode() : -1;
}

TEST(NativeChooserDisplayTest, TypedFolderComesBackThroughTheChain) {
    for (const char* tool : {"xvfb-run", "xdotool"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
        }
    }
    if (!qEnvironmentVariableIsSet(kOnDisplay)) {
        EXPECT_EQ(RunCopyOnDisplay(), 0) << "the copy under xvfb-run failed, see above";
        return;
    }
    QDir().mkpath(SX_SCREENSHOT_DIR "/desktop");
    const QString start = sxtest::MakeTempDir(QStringLiteral("start"));
    const QString typed = QDir(sxtest::MakeTempDir(QStringLiteral("typed"))).canonicalPath();
    qputenv("SX_PRODUCT_NAME", "deepin 20");
    qputenv("SX_NATIVE_HELPER_PROGRAM", SX_TEST_BIN_DIR "/bin/sxnativehelper");
    // This process draws nothing; the helper shows its dialog on the display.
    qputenv("QT_QPA_PLATFORM", "xcb");
    const QString caption =
        QStringLiteral("Serlix chooser %1").arg(QCoreApplication::applicationPid());
    // The user's hands work beside the chain, which keeps this thread's events going.
    bool typedIn = false;
    std::unique_ptr<QThread> user(QThread::create([&] {
        typedIn = TypeFolderInto(caption, typed);
        if (!typedIn) {
            EndOwnHelpers();
        }
    }));
    user->start();
    const QString answer =
        UtilGui::GetExistingDirectory(nullptr, caption, start, QFileDialog::ShowDirsOnly);
    user->wait();
    EXPECT_TRUE(typedIn);
    EXPECT_EQ(answer, typed);
}

}  // namespace
