// The tray and the global hot key as a new user meets them: the real sxgui on an
// Xvfb display whose system tray Debian's trayer hosts, started for the tray with
// "/a" over a temporary data root. It starts hidden with its icon in the tray, and
// Alt+Q (pressed through xdotool, so the X server delivers it to the grab) brings
// the window up. Screens go to build/screenshots/window/.
#include <gtest/gtest.h>

#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "GuiE2ETest.h"
#include "TestEnvironment.h"

namespace {

using sxtest::WaitUntil;

// trayer's strip along the top of the screen; windows wider than it are not its icon.
constexpr int kTrayHeight = 32;

class TrayE2ETest : public sxtest::GuiE2ETest {
protected:
    TrayE2ETest() : GuiE2ETest(QStringLiteral("window")) {}

    void TearDown() override {
        if (m_trayer.state() != QProcess::NotRunning) {
            m_trayer.kill();
            m_trayer.waitForFinished(sxtest::kE2EStepMs);
        }
        GuiE2ETest::TearDown();
    }

    // Runs xdotool with args; true when it ended with 0 in time.
    static bool Xdotool(const QStringList& args, QString* output = nullptr) {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), args);
        if (!tool.waitForFinished(sxtest::kE2EStepMs) ||
            tool.exitStatus() != QProcess::NormalExit) {
            return false;
        }
        if (output != nullptr) {
            *output = QString::fromUtf8(tool.readAllStandardOutput());
        }
        return tool.exitCode() == 0;
    }
    struct Window {
        QString id;
        QString name;
        int width = 0;
    };
    // The program's visible windows: the main window, message boxes, menus and the
    // tray icon (a small one).
    QList<Window> VisibleWindows() {
        QString ids;
        Xdotool({"search", "--onlyvisible", "--pid", QString::number(m_gui->processId())}, &ids);
        QList<Window> windows;
        for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
            Window window;
            window.id = id;
            QString geometry;
            Xdotool({"getwindowname", id}, &window.name);
            Xdotool({"getwindowgeometry", "--shell", id}, &geometry);
            const QRegularExpressionMatch width =
                QRegularExpression("WIDTH=(\\d+)").match(geometry);
            window.width = width.captured(1).toInt();
            windows << window;
        }
        return windows;
    }
    // The main window's id (its title starts with the program's name) while it is
    // on the screen; empty otherwise.
    QString MainWindow() {
        for (const Window& window : VisibleWindows()) {
            if (window.name.startsWith(QStringLiteral("Serlix ")) && window.width > kTrayHeight) {
                return window.id;
            }
        }
        return QString();
    }
    bool Shown() { return !MainWindow().isEmpty(); }
    QProcess m_trayer;
};

TEST_F(TrayE2ETest, StartedForTheTrayTheHotKeyShowsTheWindow) {
    SX_E2E_ON_DISPLAY();
    if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) {
        GTEST_SKIP() << "trayer is not installed (scripts/install-deps.sh installs it)";
    }
    m_trayer.start(QStringLiteral("trayer"),
                   {"--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "200",
                    "--heighttype", "pixel", "--height", QString::number(kTrayHeight),
                    "--transparent", "false", "--tint", "0xdddddd"});
    ASSERT_TRUE(m_trayer.waitForStarted(sxtest::kE2EStepMs));
    WriteDocuments({{"note.txt", "harbour lantern\n"}});
    StartGui({QStringLiteral("/a")});
    // Loading has ended once the programming interface listens.
    ASSERT_TRUE(WaitUntil([] { return DataRootLog().contains("Started JsonRPC SDK service"); },
                          sxtest::kE2EIndexMs));
    EXPECT_FALSE(Shown()) << "a start for the tray shows no window";
    EXPECT_FALSE(DataRootLog().contains("cannot be registered"));
    Step(QStringLiteral("tray-hidden"));

    ASSERT_TRUE(Xdotool({"key", "alt+q"}));
    ASSERT_TRUE(WaitUntil([this] { return Shown(); }, sxtest::kE2EStepMs));
    Step(QStringLiteral("tray-shown-by-hot-key"));
    // The tray icon stays in trayer's strip while the window is up.
    EXPECT_GE(VisibleWindows().size(), 2);
}

}  // namespace
