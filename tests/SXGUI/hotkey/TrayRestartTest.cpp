// A restart of the search window on a real X server (Xvfb, Qt's xcb platform):
// the new window starts while the old one lives, so the old one lets go of its
// custom hot key first (else the new one's grab would fail and empty the stored
// key); the stored key stays, and a start that failed takes the key back.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QMessageBox>
#include <memory>

#include "ModalDriver.h"
#include "XClient.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "window/SXGUI.h"
#include "window/SelfRestart.h"

namespace {

using sxtest::ModalDriver;

// The X modifier masks of Control and Alt (Mod1).
constexpr quint32 kCtrlAlt = 4 | 8;

QString StoredHotkey() {
    QString value = QStringLiteral("<none>");
    GetSettingValue(QString::fromLatin1(kSettingTrayHotkey), value);
    return value;
}

class TrayRestartTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ASSERT_TRUE(m_other.IsOpen());
        InitSettings();
    }
    void TearDown() override {
        CSelfRestart::SetLauncher({});
        ReleaseSettings();  // as the process started: later tests make their own
    }

    sxtest::XClient m_other;
};

TEST_F(TrayRestartTest, TheHotKeyIsFreeWhileTheNewWindowStartsAndComesBackWhenItFailed) {
    const quint32 f = m_other.Keycode("f");
    for (const bool startWorks : {false, true}) {
        SCOPED_TRACE(startWorks);
        ASSERT_TRUE(SetSettingValue(kSettingTrayHotkey, "Ctrl+Alt+F"));
        ASSERT_TRUE(SetSettingValue(kSettingFloatPreview, "0"));
        auto window = std::make_unique<CSXGUI>(false);
        window->Init();
        ASSERT_FALSE(m_other.Grab(f, kCtrlAlt)) << "the window holds its key";
        bool freeAtStart = false;
        CSelfRestart::SetLauncher([&](const QString&, const QStringList&) {
            freeAtStart = m_other.Grab(f, kCtrlAlt);
            if (freeAtStart) {
                m_other.Ungrab(f, kCtrlAlt);
            }
            return startWorks;
        });
        int asked = 0;
        ModalDriver driver([&](QWidget* box) {
            ++asked == 1 ? ModalDriver::ClickButton(QMessageBox::Yes)(box)
                         : ModalDriver::Accept(box);
        });
        auto* floating = window->findChild<QAction*>(QStringLiteral("act1382"));
        ASSERT_NE(floating, nullptr);
        floating->setChecked(true);
        InitSettings();  // released by a quit
        EXPECT_TRUE(freeAtStart);
        // Held again after a failed start; after a good one it is the new window's.
        const bool freeAfter = m_other.Grab(f, kCtrlAlt);
        EXPECT_EQ(freeAfter, startWorks);
        if (freeAfter) {
            m_other.Ungrab(f, kCtrlAlt);
        }
        EXPECT_EQ(StoredHotkey(), "Ctrl+Alt+F");
        window.reset();
    }
    ASSERT_TRUE(SetSettingValue(kSettingFloatPreview, "0"));
}

}  // namespace
