// sxnativehelper run as the search program runs it: a real child process given a
// chooser segment this test created. Offscreen: the early ends (exit 255, segment
// untouched) and the requests answered with error 13 without a dialog. Under Xvfb:
// the dialog opens with the request's caption and xdotool types a folder into it.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <cstring>
#include <memory>
#include <string>

#include "ChooserSegment.h"
#include "TestEnvironment.h"
#include "shm/ShareMemMgr.h"

namespace {

struct HelperRun {
    // Stays -1 when the run never began. A child's own exit code lies between 0 and 255, so -1
    // cannot be mistaken for one.
    int exitCode = -1;
    std::string segment;  // the segment's bytes after the run
};

// Waits for the process and returns its exit code, or -1 if it crashed or had to be killed. Only
// the timeout is recorded as a test failure here; callers judge the returned code themselves.
int Finish(QProcess& process, int timeoutMs) {
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Killing only sends the signal, so a second wait is needed for QProcess to collect the
        // ended child.
        process.waitForFinished(5000);
        ADD_FAILURE() << process.program().toStdString() << " did not finish";
        return -1;
    }
    // After a crash the exit code means nothing, so the exit status is looked at first.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Starts from the test's own environment, so paths and library settings reach the child, and
// replaces just the platform choice. Without a display Qt runs offscreen; with one it uses xcb on
// that display, whatever DISPLAY the test itself was given.
QProcessEnvironment Environment(const QString& display = QString()) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (display.isEmpty()) {
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", display);
    }
    return environment;
}

std::unique_ptr<QProcess> StartHelper(const QStringList& arguments,
                                      const QProcessEnvironment& environment) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    // The child's output goes straight to the test's output, so its messages appear in the test
    // log. Like the environment, this must be set before the start to have an effect.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(QStringLiteral(SX_NATIVE_PROGRAM), arguments);
    // A failed start is recorded but the process is still returned. Finish then has nothing
    // running to wait for and gives -1, so callers need no null check.
    EXPECT_TRUE(process->waitForStarted(30000));
    return process;
}

// Runs the helper once on a new segment. The request must be in place before the child starts, and
// the bytes are copied out after it has ended but before the segment object goes out of scope. The
// size parameter lets a test offer a segment of the wrong size.
HelperRun RunWithRequest(const std::string& request, size_t size = kChooserSegmentSize) {
    CShareMemMgr segment;
    HelperRun run;
    if (!segment.CreateUnique(size)) {
        ADD_FAILURE() << "cannot create a segment";
        return run;
    }
    std::memcpy(segment.GetAddress(), request.data(), std::min(request.size(), size));
    // The segment's name is the sole argument, and the helper finds the request through it.
    auto process = StartHelper({QString::fromStdString(segment.GetName())}, Environment());
    run.exitCode = Finish(*process, 60000);
    run.segment.assign(segment.GetAddress(), segment.GetSize());
    return run;
}

// Without a zero, find gives npos and substr then returns all the bytes.
std::string UpToZero(const std::string& bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

TEST(NativeHelperProgramTest, RequestsWithoutAKnownMethodAreAnsweredWithThirteen) {
    const std::string kRequests[] = {
        R"({"method":"getexistingdirectory","params":{"options":1,"dir":"/","caption":"Pick"}})",
        "\n\n   "
        R"({"params":{"dir":"/"},"other":1})"
        "  \n",
        "",
        "{broken",
    };
    for (const std::string& request : kRequests) {
        const HelperRun run = RunWithRequest(request);
        // The exit code is 0 although the request was refused: the error travels in the answer,
        // and the exit code only says that an answer was written.
        EXPECT_EQ(run.exitCode, 0) << request;
        EXPECT_EQ(UpToZero(run.segment), "{\n    \"error\": 13\n}\n") << request;
        EXPECT_EQ(run.segment.find_first_not_of('\0', run.segment.find('\0')), std::string::npos)
            << request;
    }
}

TEST(NativeHelperProgramTest, NoArgumentMissingOrForeignSizedSegmentEndWith255AndTouchNothing) {
    auto bare = StartHelper({}, Environment());
    EXPECT_EQ(Finish(*bare, 60000), 255);
    auto missing = StartHelper({"SXSM0000000099999999"}, Environment());
    EXPECT_EQ(Finish(*missing, 60000), 255);

    const std::string request = R"({"method":"Other"})";
    // The request would earn error 13 in a segment of the right size. Finding it unchanged below
    // shows that the size is checked before any answer is written.
    const HelperRun wrongSize = RunWithRequest(request, 8192);
    EXPECT_EQ(wrongSize.exitCode, 255);
    EXPECT_EQ(UpToZero(wrongSize.segment), request);
}

// An Xvfb server of this test on a display it picks itself; stopped by its pid.
class VirtualDisplay {
public:
    // Starts the server and learns its display number. The option -displayfd 1 makes Xvfb pick a
    // free display and print its number to standard output, which is the pipe read here; a line
    // "99" becomes ":99". This avoids clashes between tests that run at the same time.
    bool Start() {
        m_server.start("Xvfb",
                       {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        if (!m_server.waitForStarted(10000)) {
            return false;
        }
        // The outcome of the wait needs no check: after a timeout the line read below is empty,
        // and so Start returns false.
        sxtest::WaitUntil([this] { return m_server.canReadLine(); }, 20000);
        const QByteArray number = m_server.readLine().trimmed();
        m_display = number.isEmpty() ? QString() : ":" + QString::fromLatin1(number);
        return !m_display.isEmpty();
    }
    // Terminating first gives Xvfb the chance to remove its lock file and socket; it is killed
    // only if it has not ended after 10 seconds.
    ~VirtualDisplay() {
        m_server.terminate();
        if (!m_server.waitForFinished(10000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    const QString& Display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

// Runs xdotool on the display; its output, or empty on failure.
QString XdoTool(const QString& display, const QStringList& arguments) {
    QProcess tool;
    tool.setProcessEnvironment(Environment(display));
    tool.start("xdotool", arguments);
    // A tool that cannot start, times out or exits with an error gives an empty string, the same
    // as a tool that prints nothing. Only the window search below needs to tell success from
    // failure, and it always expects output.
    if (!tool.waitForStarted(10000) || Finish(tool, 30000) != 0) {
        return QString();
    }
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

TEST(NativeHelperProgramTest, FolderTypedIntoTheDialogIsAnswered) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
        QStandardPaths::findExecutable("xdotool").isEmpty()) {
        GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/install-deps.sh installs both)";
    }
    // Declared before the helper, so it is destroyed after it and the server outlives the dialog's
    // process on every way out of the test.
    VirtualDisplay display;
    ASSERT_TRUE(display.Start()) << "Xvfb did not start";
    // The dialog opens in the parent of the expected folder. An answer that merely repeated the
    // request's dir would therefore fail, and the space in the chosen name must survive typing and
    // JSON.
    const QString start = sxtest::MakeTempDir("chooser");
    const QString chosen = start + "/chosen folder";
    ASSERT_TRUE(QDir().mkpath(chosen));

    CShareMemMgr segment;
    ASSERT_TRUE(segment.CreateUnique(kChooserSegmentSize));
    const QJsonObject request{
        {"method", "GetExistingDirectory"},
        {"params",
         QJsonObject{{"options", 1}, {"dir", start}, {"caption", "Pick"}, {"parent", 0}}}};
    const QByteArray json = QJsonDocument(request).toJson(QJsonDocument::Compact);
    std::memcpy(segment.GetAddress(), json.constData(), size_t(json.size()));
    auto helper =
        StartHelper({QString::fromStdString(segment.GetName())}, Environment(display.Display()));

    // --sync waits for the dialog's window; xdotool's own run is bounded by Finish.
    const QString window =
        XdoTool(display.Display(), {"search", "--sync", "--name", "^Pick$"}).section('\n', 0, 0);
    // Typing without a window would send the keys nowhere and leave the helper waiting until its
    // deadline, so the test stops here.
    ASSERT_FALSE(window.isEmpty()) << "no window titled Pick";
    // This test starts no window manager on the display, so nothing else hands the keyboard focus
    // to the dialog.
    XdoTool(display.Display(), {"windowfocus", "--sync", window});
    // Selects whatever the name field already holds, so that the typed path replaces it and is not
    // added to it.
    XdoTool(display.Display(), {"key", "--clearmodifiers", "ctrl+a"});
    XdoTool(display.Display(), {"type", "--delay", "5", chosen});
    XdoTool(display.Display(), {"key", "Return"});
    EXPECT_EQ(Finish(*helper, 60000), 0);

    const QJsonObject answer =
        QJsonDocument::fromJson(
            QByteArray(segment.GetAddress(), int(std::strlen(segment.GetAddress()))))
            .object();
    // The default of -1 keeps a missing or unreadable answer from passing as error 0.
    EXPECT_EQ(answer.value("error").toInt(-1), 0);
    EXPECT_EQ(answer.value("result").toObject().value("GetExistingDirectory").toString(), chosen);
}

}  // namespace
