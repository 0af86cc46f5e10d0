// The global hot key as a user changes it and as other programs on the desktop
// meet it: the real sxgui started for the tray ("/a") on an Xvfb display whose
// tray Debian's trayer hosts, over a temporary data root, with a second X client
// of the test's own (a program holding keys, or one with a window that must keep
// getting them). A new key set in the tool menu's hot-key dialog works at once and
// the old one is let go; the active key can be pressed into the dialog (it is let
// go while the dialog runs, and taken back on a cancel); with Alt+Q held by
// another client the program starts, its tray works and shows "Alt+Q", and the
// log says why the key was not taken; a stored "Ctrl+" (no key) grabs nothing.
// Screens go to build/screenshots/window/.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "TrayE2EFixture.h"
#include "XClient.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

namespace {

using sxtest::WaitUntil;
using sxtest::XClient;

constexpr quint32 kControl = XClient::kControlMask;
constexpr quint32 kAlt = XClient::kAltMask;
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
    // Opens the hot-key dialog from the tool menu of the window in front and gives
    // it the keyboard; an empty id when it did not open. The screen with the menu
    // open is saved as <shots>-tool-menu.
    Window OpenHotkeyDialog(const QString& shots) {
        Window menu;
        Window dialog;
        if (!ClickIn(MainWindow(), kToolMenuX, kToolMenuY) ||
            !WaitUntil([&] { return !(menu = OpenMenu()).id.isEmpty(); }, sxtest::kE2EStepMs)) {
            return dialog;
        }
        Step(shots + QStringLiteral("-tool-menu"));
        const bool opened = ClickIn(menu, kHotkeyEntryX, kHotkeyEntryY) &&
                            WaitUntil(
                                [&] {
                                    const QList<Window> boxes = Boxes();
                                    dialog = boxes.isEmpty() ? Window() : boxes.first();
                                    return !dialog.id.isEmpty();
                                },
                                sxtest::kE2EStepMs) &&
                            Xdotool({"windowfocus", "--sync", dialog.id});
        return opened ? dialog : Window();
    }
    static int Registrations() {
        return DataRootLog(QStringLiteral("sxgui_")).count(QStringLiteral(" is registered."));
    }
    // OK in the dialog; true once it has closed, the program has taken its key
    // (the dialog closes before the key is grabbed) and the window has the
    // keyboard again.
    bool SaveAndClose(const Window& dialog) {
        const int before = Registrations();
        return ClickIn(dialog, dialog.width - kSaveFromRight, dialog.height - kSaveFromBottom) &&
               WaitUntil([&] { return WindowName(dialog.id).isEmpty(); }, sxtest::kE2EStepMs) &&
               WaitUntil([&] { return Registrations() > before; }, sxtest::kE2EStepMs) &&
               Xdotool({"windowfocus", "--sync", MainWindow().id});
    }
    // The dialog opened, key (xdotool's name) pressed into it and OK; true once it
    // took the key and closed. Screens: <shots>-tool-menu and <shots>-dialog.
    bool SetKeyInDialog(const QString& key, const QString& shots) {
        const Window dialog = OpenHotkeyDialog(shots);
        if (dialog.id.isEmpty() || !Xdotool({"key", key})) {
            return false;
        }
        Step(shots + QStringLiteral("-dialog"));
        return SaveAndClose(dialog);
    }
    // True when another program can take the key now (it is given back at once).
    bool Free(const char* key, quint32 mods) {
        const quint32 code = m_other.Keycode(key);
        const bool taken = m_other.Grab(code, mods);
        m_other.Ungrab(code, mods);
        return taken;
    }

    XClient m_other;
};

TEST_F(HotKeyE2ETest, ANewKeySetInTheDialogWorksAtOnceAndTheOldOneIsLetGo) {
    SX_E2E_WITH_TRAY();
    ASSERT_TRUE(m_other.IsOpen());
    ASSERT_NO_FATAL_FAILURE(StartForTray());
    ASSERT_TRUE(ShowFirstTime(QStringLiteral("alt+q")));

    ASSERT_TRUE(SetKeyInDialog(QStringLiteral("ctrl+alt+k"), QStringLiteral("hotkey")))
        << "the dialog did not open, or refused the key";
    EXPECT_EQ(StoredHotkey(), "Ctrl+Alt+K");

    // Alt+Q is free for other programs again; the new key is taken.
    EXPECT_TRUE(Free("q", kAlt));
    EXPECT_FALSE(Free("k", kControl | kAlt));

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

    // While the dialog runs the key is let go (so that it can be pressed into it);
    // OK on the unchanged text cancels, and the key is taken back.
    ASSERT_TRUE(PressToggles(QStringLiteral("ctrl+alt+k"), true));
    const Window dialog = OpenHotkeyDialog(QStringLiteral("hotkey-unchanged"));
    ASSERT_FALSE(dialog.id.isEmpty());
    EXPECT_TRUE(Free("k", kControl | kAlt));
    ASSERT_TRUE(SaveAndClose(dialog));
    EXPECT_FALSE(Free("k", kControl | kAlt));
    EXPECT_EQ(StoredHotkey(), "Ctrl+Alt+K");
    ASSERT_TRUE(PressToggles(QStringLiteral("ctrl+alt+k"), false)) << "the key came back";
}

// The user presses the active key into the dialog (here to store it after a start
// that stored none): it reaches the dialog, and the window holds it afterwards.
TEST_F(HotKeyE2ETest, TheActiveKeyPressedIntoTheDialogKeepsWorking) {
    SX_E2E_WITH_TRAY();
    ASSERT_TRUE(m_other.IsOpen());
    ASSERT_NO_FATAL_FAILURE(StartForTray());
    ASSERT_TRUE(ShowFirstTime(QStringLiteral("alt+q")));
    // No key is stored yet ("Alt+Q" by default), so the captured ALT+Q counts as new.
    ASSERT_TRUE(SetKeyInDialog(QStringLiteral("alt+q"), QStringLiteral("hotkey-trial")))
        << "the dialog did not open, or refused the key";
    EXPECT_EQ(StoredHotkey(), "Alt+Q");
    EXPECT_FALSE(Free("q", kAlt)) << "Alt+Q was let go";
    ASSERT_TRUE(PressToggles(QStringLiteral("alt+q"), false));
    ASSERT_TRUE(PressToggles(QStringLiteral("alt+q"), true));
    Step(QStringLiteral("hotkey-trial-alt-q-still-works"));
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
    EXPECT_TRUE(Free("a", kControl));
    Step(QStringLiteral("hotkey-without-a-letter-keys-reach-others"));
    EXPECT_EQ(m_gui->state(), QProcess::Running);
}

}  // namespace
