// The global hot key as a user changes it and as other programs on the desktop
// meet it: the real sxgui started for the tray ("/a") on an Xvfb display whose
// tray Debian's trayer hosts, over a temporary data root, with a second X client
// of the test's own (a program holding keys, or one with a window that must keep
// getting them). A new key set in the tool menu's hot-key dialog works at once and
// the old one is let go; with Alt+Q held by another client the program starts, its
// tray works and shows "Alt+Q", and the log says why the key was not taken; a
// stored "Ctrl+" (no key) grabs nothing. Screens go to build/screenshots/window/.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "TrayE2EFixture.h"
#include "XClient.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

namespace {

using sxtest::WaitUntil;
using sxtest::XClient;

// X modifier masks.
constexpr quint32 kControl = 4;
constexpr quint32 kAlt = 8;
// The tool menu's title in the menu bar of the 1120 by 800 window, and its tray
// hot-key entry (the tenth), from the menu's top left corner.
constexpr int kToolMenuX = 198;
constexpr int kToolMenuY = 12;
constexpr int kHotkeyEntryX = 60;
constexpr int kHotkeyEntryY = 240;
// The hot-key dialog's save button, from the dialog's bottom right corner.
constexpr int kSaveFromRight = 50;
constexpr int kSaveFromBottom = 25;
// The tray menu's first entry ("show"), from the menu's top left corner.
constexpr int kShowEntryX = 40;
constexpr int kShowEntryY = 14;

class HotKeyE2ETest : public sxtest::TrayE2EFixture {
protected:
    // Presses key through xdotool and waits until the window is in front (shown)
    // or hidden.
    bool PressToggles(const QString& key, bool shown) {
        return Xdotool({"key", key}) &&
               WaitUntil([&] { return shown ? InFront() : !Shown(); }, sxtest::kE2EStepMs);
    }
    static QString StoredHotkey() {
        InitSettings();
        QString stored;
        GetSettingValue(QString::fromLatin1(kSettingTrayHotkey), stored);
        ReleaseSettings();
        return stored;
    }
    // A right click on the tray icon; the menu that opens.
    Window OpenTrayMenu() {
        Window icon;
        Window menu;
        if (WaitUntil([&] { return !(icon = TrayIcon()).id.isEmpty(); }, sxtest::kE2EStepMs) &&
            ClickIn(icon, icon.width / 2, icon.height / 2, 3)) {
            WaitUntil([&] { return !(menu = OpenMenu()).id.isEmpty(); }, sxtest::kE2EStepMs);
        }
        return menu;
    }
    // Opens the hot-key dialog from the tool menu of the window in front.
    Window OpenHotkeyDialog() {
        Window menu;
        Window dialog;
        if (ClickIn(MainWindow(), kToolMenuX, kToolMenuY) &&
            WaitUntil([&] { return !(menu = OpenMenu()).id.isEmpty(); }, sxtest::kE2EStepMs)) {
            Step(QStringLiteral("hotkey-tool-menu"));
            ClickIn(menu, kHotkeyEntryX, kHotkeyEntryY);
            WaitUntil(
                [&] {
                    const QList<Window> boxes = Boxes();
                    dialog = boxes.isEmpty() ? Window() : boxes.first();
                    return !dialog.id.isEmpty();
                },
                sxtest::kE2EStepMs);
        }
        return dialog;
    }

    XClient m_other;
};

TEST_F(HotKeyE2ETest, ANewKeySetInTheDialogWorksAtOnceAndTheOldOneIsLetGo) {
    SX_E2E_WITH_TRAY();
    ASSERT_TRUE(m_other.IsOpen());
    ASSERT_NO_FATAL_FAILURE(StartForTray());
    ASSERT_TRUE(ShowFirstTime(QStringLiteral("alt+q")));

    const Window dialog = OpenHotkeyDialog();
    ASSERT_FALSE(dialog.id.isEmpty()) << "the hot-key dialog did not open";
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", dialog.id}));
    ASSERT_TRUE(Xdotool({"key", "ctrl+alt+k"}));
    Step(QStringLiteral("hotkey-dialog"));
    ASSERT_TRUE(ClickIn(dialog, dialog.width - kSaveFromRight, dialog.height - kSaveFromBottom));
    ASSERT_TRUE(WaitUntil([&] { return WindowName(dialog.id).isEmpty(); }, sxtest::kE2EStepMs))
        << "the dialog refused the key";
    EXPECT_EQ(StoredHotkey(), "Ctrl+Alt+K");

    // Alt+Q is free for other programs again; the new key is taken.
    EXPECT_TRUE(m_other.Grab(m_other.Keycode("q"), kAlt));
    m_other.Ungrab(m_other.Keycode("q"), kAlt);
    EXPECT_FALSE(m_other.Grab(m_other.Keycode("k"), kControl | kAlt));

    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", MainWindow().id}));
    ASSERT_TRUE(PressToggles(QStringLiteral("ctrl+alt+k"), false)) << "the new key hides";
    const Window menu = OpenTrayMenu();
    ASSERT_FALSE(menu.id.isEmpty());
    Step(QStringLiteral("hotkey-tray-menu-new-key"));
    ASSERT_TRUE(Xdotool({"key", "Escape"}));
    ASSERT_TRUE(WaitUntil([&] { return OpenMenu().id.isEmpty(); }, sxtest::kE2EStepMs));
    ASSERT_TRUE(PressToggles(QStringLiteral("ctrl+alt+k"), true)) << "the new key shows";
    // Alt+Q, then the new key: had Alt+Q still hidden the window, the new key would
    // show it again; it stays hidden only when Alt+Q did nothing.
    ASSERT_TRUE(Xdotool({"key", "alt+q"}));
    ASSERT_TRUE(PressToggles(QStringLiteral("ctrl+alt+k"), false)) << "Alt+Q still toggles";
    Step(QStringLiteral("hotkey-new-key-hid-the-window"));
}

TEST_F(HotKeyE2ETest, AltQHeldByAnotherClientLeavesTheTrayWorking) {
    SX_E2E_WITH_TRAY();
    ASSERT_TRUE(m_other.IsOpen());
    ASSERT_TRUE(m_other.Grab(m_other.Keycode("q"), kAlt));
    ASSERT_NO_FATAL_FAILURE(StartForTray());
    const QString log = DataRootLog(QStringLiteral("sxgui_"));
    EXPECT_TRUE(log.contains("The hot key Alt+Q cannot be registered")) << log.toStdString();
    EXPECT_TRUE(log.contains("another program holds it")) << log.toStdString();
    // A failed registration stores no key: the next start tries "Alt+Q" again.
    EXPECT_EQ(StoredHotkey(), "");

    // Alt+Q reaches the program that holds it; the window stays in the tray.
    ASSERT_TRUE(Xdotool({"key", "alt+q"}));
    ASSERT_TRUE(
        WaitUntil([&] { return m_other.ReceivedKeys().contains("alt+q"); }, sxtest::kE2EStepMs));
    EXPECT_FALSE(Shown());

    const Window menu = OpenTrayMenu();
    ASSERT_FALSE(menu.id.isEmpty()) << "the tray menu did not open";
    // Its first entry shows the key the user set (here none: "Alt+Q").
    Step(QStringLiteral("hotkey-held-tray-menu"));
    ASSERT_TRUE(ClickIn(menu, kShowEntryX, kShowEntryY));
    ASSERT_TRUE(WaitUntil([&] { return Shown(); }, sxtest::kE2EStepMs));
    ASSERT_TRUE(AnswerBoxes());
    Step(QStringLiteral("hotkey-held-shown-from-the-tray"));
    EXPECT_EQ(m_gui->state(), QProcess::Running);
}

// "Ctrl+" has no key: grabbing it would take every key pressed with Control (or,
// without the modifier, every key) from the whole desktop.
TEST_F(HotKeyE2ETest, AStoredKeyWithoutALetterGrabsNothing) {
    SX_E2E_WITH_TRAY();
    ASSERT_TRUE(m_other.IsOpen());
    ASSERT_NO_FATAL_FAILURE(StartForTray(QStringLiteral("Ctrl+")));
    EXPECT_TRUE(DataRootLog(QStringLiteral("sxgui_")).contains("The hot key Ctrl+ cannot be"));

    const QString window = m_other.OpenWindow(QStringLiteral("keys"), 400, 300);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(Xdotool({"windowfocus", "--sync", window}));
    ASSERT_TRUE(Xdotool({"key", "--delay", "40", "ctrl+a", "b", "ctrl+x"}));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const QStringList keys = m_other.ReceivedKeys();
            return keys.contains("ctrl+a") && keys.contains("b") && keys.contains("ctrl+x");
        },
        sxtest::kE2EStepMs))
        << m_other.ReceivedKeys().join(' ').toStdString();
    EXPECT_TRUE(m_other.Grab(m_other.Keycode("a"), kControl)) << "Ctrl+A is free";
    Step(QStringLiteral("hotkey-without-a-letter-keys-reach-others"));
    EXPECT_EQ(m_gui->state(), QProcess::Running);
}

}  // namespace
