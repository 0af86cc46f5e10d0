// The tray and the global hot key as a new user meets them: the real sxgui on an
// Xvfb display whose system tray Debian's trayer hosts, started for the tray with
// "/a" over a temporary data root. It starts hidden with its icon in the tray;
// Alt+Q (pressed through xdotool, so the X server delivers it to the grab) brings
// the window up with the search text selected (what the user types next replaces
// it, as the search it starts shows in the window's title), and Alt+Q again hides
// it. A right click on the tray icon opens the tray menu, whose first entry shows
// the window. Screens go to build/screenshots/window/.
#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "TrayE2EFixture.h"

namespace {

using sxtest::WaitUntil;

// The tray menu's first entry ("show"), from the menu's top left corner.
constexpr int kShowEntryX = 40;
constexpr int kShowEntryY = 14;

class TrayE2ETest : public sxtest::TrayE2EFixture {
protected:
    // Types pattern and Return into the window in front; true once the search it
    // starts names the pattern in the window's title.
    bool Search(const QString& pattern) {
        const QString title = pattern + QStringLiteral(" - ");
        return m_hands.Type(pattern) && m_hands.Keys({"Return"}) &&
               WaitUntil([&] { return MainWindow().name.startsWith(title); }, sxtest::kE2EStepMs);
    }
    // Alt+Q; true once the window is in front (shown) or hidden.
    bool HotKey(bool shown) {
        return Xdotool({"key", "alt+q"}) &&
               WaitUntil([&] { return shown ? InFront() : !Shown(); }, sxtest::kE2EStepMs);
    }
};

TEST_F(TrayE2ETest, StartedForTheTrayTheHotKeyTogglesTheWindowWithTheTextSelected) {
    SX_E2E_WITH_TRAY();
    ASSERT_NO_FATAL_FAILURE(StartForTray());
    EXPECT_FALSE(Shown()) << "a start for the tray shows no window";
    EXPECT_FALSE(DataRootLog().contains("cannot be registered"));
    Step(QStringLiteral("tray-hidden"));

    ASSERT_TRUE(ShowFirstTime(QStringLiteral("alt+q")));
    Step(QStringLiteral("tray-shown-by-hot-key"));
    // The tray icon stays in trayer's strip while the window is up.
    EXPECT_FALSE(TrayIcon().id.isEmpty());
    ASSERT_TRUE(Search(QStringLiteral("harbour")));

    ASSERT_TRUE(HotKey(false)) << "the hot key hides the window in front";
    Step(QStringLiteral("tray-hidden-by-hot-key"));
    ASSERT_TRUE(HotKey(true));
    Step(QStringLiteral("tray-shown-again-with-the-text-selected"));
    // The selected text is replaced by what the user types.
    EXPECT_TRUE(Search(QStringLiteral("lantern"))) << MainWindow().name.toStdString();
    Step(QStringLiteral("tray-typed-over-the-selection"));
}

TEST_F(TrayE2ETest, TheTrayMenuShowsTheWindow) {
    SX_E2E_WITH_TRAY();
    ASSERT_NO_FATAL_FAILURE(StartForTray());
    Window icon;
    ASSERT_TRUE(WaitUntil([&] { return !(icon = TrayIcon()).id.isEmpty(); }, sxtest::kE2EStepMs));
    ASSERT_TRUE(ClickIn(icon, icon.width / 2, icon.height / 2, 3));
    Window menu;
    ASSERT_TRUE(WaitUntil([&] { return !(menu = OpenMenu()).id.isEmpty(); }, sxtest::kE2EStepMs));
    Step(QStringLiteral("tray-menu"));
    EXPECT_FALSE(Shown()) << "the menu alone shows no window";

    ASSERT_TRUE(ClickIn(menu, kShowEntryX, kShowEntryY));
    ASSERT_TRUE(WaitUntil([&] { return Shown(); }, sxtest::kE2EStepMs));
    EXPECT_TRUE(OpenMenu().id.isEmpty()) << "the menu closes";
    Step(QStringLiteral("tray-menu-shown"));
}

}  // namespace
