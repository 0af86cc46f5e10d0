// The global hot key on a real X server (Xvfb, Qt's xcb platform): "Alt+Q" is
// grabbed in its four lock variants; a press, also with Num Lock on, emits once;
// a key another client holds leaves the object invalid; an empty or unknown key
// grabs nothing (other clients keep their keys); a disabled object keeps its grab
// but stays silent; and a second object of the same key (the hot-key dialog's
// trial) neither fails nor takes the key from the first when it goes.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <memory>

#include "StdoutCapture.h"
#include "TestEnvironment.h"
#include "XClient.h"
#include "desktop/QxtGlobalShortcut.h"

namespace {

using sxtest::WaitUntil;
using sxtest::XClient;

// The X modifier mask of Alt (Mod1).
constexpr quint32 kAlt = 8;

class QxtGlobalShortcutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        ASSERT_TRUE(m_other.IsOpen());
    }

    // Presses the keys and waits until counter reaches count; then presses the
    // sentinel's key, whose arrival shows that no later press of the first is on
    // its way.
    bool PressAndSettle(std::initializer_list<const char*> keys, const int& counter, int count) {
        m_other.Press(keys);
        if (!WaitUntil([&] { return counter >= count; }, 30000)) {
            return false;
        }
        QxtGlobalShortcut sentinel;
        int arrived = 0;
        QObject::connect(&sentinel, &QxtGlobalShortcut::activated, [&] { ++arrived; });
        if (!sentinel.setShortcut(QKeySequence(QStringLiteral("Alt+F12")))) {
            return false;
        }
        m_other.Press({"Alt_L", "F12"});
        return WaitUntil([&] { return arrived == 1; }, 30000);
    }

    XClient m_other;
};

TEST_F(QxtGlobalShortcutTest, AltQIsGrabbedWithTheFourLockVariants) {
    const quint32 q = m_other.Keycode("q");
    {
        QxtGlobalShortcut hotkey;
        ASSERT_TRUE(hotkey.setShortcut(QKeySequence(QStringLiteral("Alt+Q"))));
        EXPECT_TRUE(hotkey.isValid());
        EXPECT_EQ(hotkey.shortcut().toString(QKeySequence::PortableText), "Alt+Q");
        EXPECT_EQ(hotkey.nativeKey(), q);
        EXPECT_EQ(hotkey.nativeModifiers(), kAlt);
        for (const quint32 mods : {8u, 24u, 10u, 26u}) {
            EXPECT_FALSE(m_other.Grab(q, mods)) << mods;
        }
        // Other combinations of the key stay free.
        EXPECT_TRUE(m_other.Grab(q, 4 | kAlt));
        m_other.Ungrab(q, 4 | kAlt);
    }
    // Destroyed: all four are given back.
    for (const quint32 mods : {8u, 24u, 10u, 26u}) {
        EXPECT_TRUE(m_other.Grab(q, mods)) << mods;
    }
}

TEST_F(QxtGlobalShortcutTest, APressEmitsOnceInEveryLockState) {
    QxtGlobalShortcut hotkey;
    ASSERT_TRUE(hotkey.setShortcut(QKeySequence(QStringLiteral("Alt+Q"))));
    int count = 0;
    QxtGlobalShortcut* sender = nullptr;
    QObject::connect(&hotkey, &QxtGlobalShortcut::activated, [&](QxtGlobalShortcut* self) {
        ++count;
        sender = self;
    });
    ASSERT_TRUE(PressAndSettle({"Alt_L", "q"}, count, 1));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(sender, &hotkey);
    // Num Lock on (a press and release toggles it), then Caps Lock on as well.
    m_other.Press({"Num_Lock"});
    ASSERT_TRUE(PressAndSettle({"Alt_L", "q"}, count, 2));
    EXPECT_EQ(count, 2);
    m_other.Press({"Caps_Lock"});
    ASSERT_TRUE(PressAndSettle({"Alt_L", "q"}, count, 3));
    EXPECT_EQ(count, 3);
    m_other.Press({"Num_Lock"});
    m_other.Press({"Caps_Lock"});
}

TEST_F(QxtGlobalShortcutTest, AKeyAnotherClientHoldsLeavesTheObjectInvalid) {
    const quint32 e = m_other.Keycode("e");
    ASSERT_TRUE(m_other.Grab(e, kAlt));
    QxtGlobalShortcut hotkey;
    sxtest::StdoutCapture log;
    EXPECT_FALSE(hotkey.setShortcut(QKeySequence(QStringLiteral("Alt+E"))));
    EXPECT_FALSE(hotkey.isValid());
    // The log says why.
    EXPECT_EQ(
        log.LinesContaining(QStringLiteral("with modifiers 8: another program holds it")).size(), 1)
        << log.Lines().join('\n').toStdString();
    EXPECT_EQ(hotkey.shortcut().toString(QKeySequence::PortableText), "Alt+E");
    // The lock variants it did get were given back.
    m_other.Ungrab(e, kAlt);
    for (const quint32 mods : {8u, 24u, 10u, 26u}) {
        EXPECT_TRUE(m_other.Grab(e, mods)) << mods;
    }
}

// An empty sequence or one without a key ("Ctrl+") must not grab key code 0,
// which would take every key of the desktop.
TEST_F(QxtGlobalShortcutTest, AnEmptyOrUnknownKeyGrabsNothing) {
    const QKeySequence cases[] = {QKeySequence(),
                                  QKeySequence::fromString("Ctrl+", QKeySequence::NativeText),
                                  QKeySequence::fromString("Alt+", QKeySequence::NativeText)};
    for (const QKeySequence& keys : cases) {
        SCOPED_TRACE(keys.toString().toStdString());
        QxtGlobalShortcut hotkey;
        sxtest::StdoutCapture log;
        EXPECT_FALSE(hotkey.setShortcut(keys));
        EXPECT_FALSE(hotkey.isValid());
        EXPECT_EQ(log.LinesContaining(QStringLiteral("without a key on the keyboard")).size(), 1);
        for (const quint32 mods : {0u, 4u, 8u}) {
            EXPECT_TRUE(m_other.Grab(m_other.Keycode("z"), mods)) << mods;
            m_other.Ungrab(m_other.Keycode("z"), mods);
            EXPECT_TRUE(m_other.Grab(m_other.Keycode("Delete"), mods)) << mods;
            m_other.Ungrab(m_other.Keycode("Delete"), mods);
        }
    }
}

TEST_F(QxtGlobalShortcutTest, ADisabledObjectKeepsItsGrabButStaysSilent) {
    QxtGlobalShortcut hotkey;
    ASSERT_TRUE(hotkey.setShortcut(QKeySequence(QStringLiteral("Alt+R"))));
    int count = 0;
    QObject::connect(&hotkey, &QxtGlobalShortcut::activated, [&] { ++count; });
    hotkey.setDisabled(true);
    EXPECT_FALSE(hotkey.isEnabled());
    EXPECT_FALSE(m_other.Grab(m_other.Keycode("r"), kAlt));
    ASSERT_TRUE(PressAndSettle({"Alt_L", "r"}, count, 0));
    EXPECT_EQ(count, 0);
    hotkey.setEnabled(true);
    ASSERT_TRUE(PressAndSettle({"Alt_L", "r"}, count, 1));
    EXPECT_EQ(count, 1);
}

// The hot-key dialog tries the key the window already holds: the trial succeeds,
// and its end leaves the window's key working.
TEST_F(QxtGlobalShortcutTest, ATrialOfTheActiveKeyLeavesItWorking) {
    QxtGlobalShortcut active;
    ASSERT_TRUE(active.setShortcut(QKeySequence(QStringLiteral("Alt+T"))));
    int activeCount = 0;
    QObject::connect(&active, &QxtGlobalShortcut::activated, [&] { ++activeCount; });
    {
        QxtGlobalShortcut trial;
        int trialCount = 0;
        QObject::connect(&trial, &QxtGlobalShortcut::activated, [&] { ++trialCount; });
        ASSERT_TRUE(trial.setShortcut(QKeySequence(QStringLiteral("Alt+T"))));
        // The newest holder gets the press.
        ASSERT_TRUE(PressAndSettle({"Alt_L", "t"}, trialCount, 1));
        EXPECT_EQ(activeCount, 0);
    }
    EXPECT_TRUE(active.isValid());
    EXPECT_FALSE(m_other.Grab(m_other.Keycode("t"), kAlt));
    ASSERT_TRUE(PressAndSettle({"Alt_L", "t"}, activeCount, 1));
    EXPECT_EQ(activeCount, 1);
}

}  // namespace
