// The tray tests' fixture (see TrayE2EFixture.h).
#include "TrayE2EFixture.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include "TestEnvironment.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

namespace sxtest {

namespace {

// trayer's strip along the top of the screen; windows no taller than it are its icons.
constexpr int kTrayHeight = 32;
// The program's display name: Qt names untitled windows (menus, the tray icon) by
// it, and the main window's title starts with it and its version.
constexpr char kProgramName[] = "Serlix";
// The main window covers 70% of the 1600 pixels wide screen; dialogs are narrower.
constexpr int kMainWindowMinWidth = 1000;
// More boxes at once than a start can show means they keep coming back.
constexpr int kMaxOpenBoxes = 8;
// trayer once ended before its strip showed, on two busy cores; it is started again.
constexpr int kTrayerStarts = 3;

int ShellValue(const QString& geometry, const char* name) {
    const QRegularExpression line(QStringLiteral("%1=(-?\\d+)").arg(QLatin1String(name)));
    return line.match(geometry).captured(1).toInt();
}

}  // namespace

void TrayE2EFixture::TearDown() {
    if (m_trayer.state() != QProcess::NotRunning) {
        m_trayer.kill();
        m_trayer.waitForFinished(kE2EStepMs);
    }
    GuiE2ETest::TearDown();
}

bool TrayE2EFixture::TrayerMissing(std::string& why) {
    if (!QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty()) {
        return false;
    }
    why = "trayer is not installed (scripts/install-deps.sh installs it)";
    return true;
}

bool TrayE2EFixture::StartTrayer() {
    for (int start = 0; start < kTrayerStarts; ++start) {
        if (StartTrayerOnce()) {
            return true;
        }
        if (m_trayer.state() != QProcess::NotRunning) {
            return false;  // running without a strip: another start would not help
        }
        m_trayerOutput += m_trayer.readAll();
    }
    return false;
}

bool TrayE2EFixture::StartTrayerOnce() {
    m_trayer.setProcessChannelMode(QProcess::MergedChannels);
    m_trayer.start(QStringLiteral("trayer"),
                   {"--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "200",
                    "--heighttype", "pixel", "--height", QString::number(kTrayHeight),
                    "--transparent", "false", "--tint", "0xdddddd"});
    if (!m_trayer.waitForStarted(kE2EStepMs)) {
        return false;
    }
    // Its strip on the screen: the tray is there for the program to dock in.
    const QString pid = QString::number(m_trayer.processId());
    QString strip;
    const bool shown = WaitUntil(
        [&] {
            return m_trayer.state() == QProcess::NotRunning ||
                   Xdotool({"search", "--onlyvisible", "--pid", pid}, &strip);
        },
        kE2EStepMs);
    return shown && m_trayer.state() != QProcess::NotRunning;
}

void TrayE2EFixture::StartForTray(const QString& hotkey) {
    ASSERT_NO_FATAL_FAILURE(WriteDocuments({{"note.txt", "harbour lantern\n"}}));
    if (!hotkey.isNull()) {
        InitSettings();
        const bool stored = SetSettingValue(QString::fromLatin1(kSettingTrayHotkey), hotkey);
        ReleaseSettings();
        ASSERT_TRUE(stored);
    }
    ASSERT_NO_FATAL_FAILURE(StartGui({QStringLiteral("/a")}));
    ASSERT_TRUE(WaitForIndex(QStringLiteral("harbour"), 1)) << "the index was not loaded";
}

bool TrayE2EFixture::ShowFirstTime(const QString& key) {
    return Xdotool({"key", key}) && WaitUntil([&] { return Shown(); }, kE2EStepMs) &&
           AnswerBoxes() && WaitUntil([&] { return InFront(); }, kE2EStepMs);
}

// A window whose loading ends while the service still syncs says so in a box, held
// while the window is hidden in the tray and shown with it unless the syncing ended
// first; the user answers it and gives the window the keyboard again (there is no
// window manager to do it).
bool TrayE2EFixture::AnswerBoxes() {
    const auto boxOrDropped = [&] {
        return !Boxes().isEmpty() ||
               LogSince(m_logAtStart).contains("Index syncing has ended: its held message");
    };
    if (LogSince(m_logAtStart).contains("Index is syncing.") &&
        !WaitUntil(boxOrDropped, kE2EStepMs)) {
        return false;
    }
    for (int answered = 0; answered < kMaxOpenBoxes; ++answered) {
        const QList<Window> boxes = Boxes();
        if (boxes.isEmpty()) {
            return Xdotool({"windowfocus", "--sync", MainWindow().id});
        }
        const QString box = boxes.first().id;
        if (!Xdotool({"windowfocus", "--sync", box}) || !Xdotool({"key", "Return"}) ||
            !WaitUntil([&] { return WindowName(box).isEmpty(); }, kE2EStepMs)) {
            return false;
        }
    }
    return false;
}

bool TrayE2EFixture::Xdotool(const QStringList& args, QString* output) {
    return DesktopHands::Xdotool(args, output, kE2EStepMs);
}

QString TrayE2EFixture::WindowName(const QString& id) {
    QString name;
    return Xdotool({"getwindowname", id}, &name) ? name : QString();
}

QList<TrayE2EFixture::Window> TrayE2EFixture::VisibleWindows() {
    QString ids;
    Xdotool({"search", "--onlyvisible", "--pid", QString::number(Pid())}, &ids);
    QList<Window> windows;
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
        Window window;
        window.id = id;
        window.name = WindowName(id);
        QString geometry;
        Xdotool({"getwindowgeometry", "--shell", id}, &geometry);
        window.x = ShellValue(geometry, "X");
        window.y = ShellValue(geometry, "Y");
        window.width = ShellValue(geometry, "WIDTH");
        window.height = ShellValue(geometry, "HEIGHT");
        windows << window;
    }
    return windows;
}

TrayE2EFixture::Window TrayE2EFixture::MainWindow() {
    for (const Window& window : VisibleWindows()) {
        if (window.name.contains(QLatin1String(kProgramName)) &&
            window.width >= kMainWindowMinWidth) {
            return window;
        }
    }
    return Window();
}

bool TrayE2EFixture::InFront() {
    const QString main = MainWindow().id;
    QString focused;
    return !main.isEmpty() && Xdotool({"getwindowfocus"}, &focused) && focused == main;
}

TrayE2EFixture::Window TrayE2EFixture::TrayIcon() {
    for (const Window& window : VisibleWindows()) {
        if (window.height <= kTrayHeight && window.width <= kTrayHeight && window.y < kTrayHeight) {
            return window;
        }
    }
    return Window();
}

TrayE2EFixture::Window TrayE2EFixture::OpenMenu() {
    for (const Window& window : VisibleWindows()) {
        if (window.name == QLatin1String(kProgramName) && window.height > kTrayHeight) {
            return window;
        }
    }
    return Window();
}

QList<TrayE2EFixture::Window> TrayE2EFixture::Boxes() {
    QList<Window> boxes;
    for (const Window& window : VisibleWindows()) {
        if (window.name != QLatin1String(kProgramName) && window.height > kTrayHeight &&
            window.width < kMainWindowMinWidth) {
            boxes << window;
        }
    }
    return boxes;
}

bool TrayE2EFixture::ClickIn(const Window& window, int x, int y, int button) {
    return Xdotool({"mousemove", "--window", window.id, QString::number(x), QString::number(y),
                    "click", QString::number(button)});
}

}  // namespace sxtest
