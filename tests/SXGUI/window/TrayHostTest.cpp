// The tray icon and hot key as far as they go offscreen (there is no X server, so
// no key can be registered): the tray menu with the stored or default key, the
// setting emptied after a failed registration, no tray for a second window, the
// slots that show and hide the window, and the hot-key dialog's key capture and
// its checks. The real grabs are tested under Xvfb (sxhotkey_tests).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocalServer>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <memory>

#include "ModalDriver.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "WindowTestSetup.h"
#include "client/LocalServiceNames.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "window/SXGUI.h"
#include "window/TrayHotkeyConfigDlg.h"

namespace {

using sxtest::ModalDriver;
using sxtest::WaitUntil;

class TrayHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sxtest::UseTestLanguagePack());
        QFile::remove(GuiSocketPath());
        InitSettings();
    }

    void TearDown() override {
        m_window.reset();
        ReleaseSettings();  // as the process started: later tests make their own
    }

    CSXGUI& MakeWindow() {
        m_window = std::make_unique<CSXGUI>(false);
        m_window->Init();
        return *m_window;
    }
    static QString Setting() {
        QString value = QStringLiteral("<none>");
        GetSettingValue(QString::fromLatin1(kSettingTrayHotkey), value);
        return value;
    }
    QLineEdit* Pattern() { return m_window->findChild<QComboBox*>("m_comboPattern")->lineEdit(); }

    std::unique_ptr<CSXGUI> m_window;
};

// The show entry names the key that was asked for, also when it could not be had;
// the setting is then emptied (read as "Alt+Q" at the next start).
TEST_F(TrayHostTest, TheTrayMenuNamesTheHotKeyAndAFailedKeyEmptiesItsSetting) {
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {{"", "Alt+Q"}, {"Ctrl+Alt+F", "Ctrl+Alt+F"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(SetSettingValue(kSettingTrayHotkey, c.stored));
        MakeWindow();
        auto* tray = m_window->findChild<QSystemTrayIcon*>("m_trayIcon");
        ASSERT_NE(tray, nullptr);
        EXPECT_EQ(tray->toolTip(), m_window->windowTitle());
        EXPECT_EQ(sxtest::MenuEntries(tray->contextMenu()),
                  QStringList({QStringLiteral("⟦1195⟧\t") + c.shown, "⟦1019⟧", "-", "⟦1021⟧"}));
        EXPECT_EQ(Setting(), "");
    }
    EXPECT_FALSE(sxtest::SaveScreenshot(m_window->findChild<QMenu*>("menuTray"), "window",
                                        "tray-menu-offscreen")
                     .isNull());
}

// Another search program answers on the window's local socket: no tray, no hot key.
TEST_F(TrayHostTest, ASecondWindowHasNoTray) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(GuiSocketPath()).path()));
    QLocalServer other;
    ASSERT_TRUE(other.listen(GuiSocketPath())) << other.errorString().toStdString();
    MakeWindow();
    EXPECT_EQ(m_window->findChild<QSystemTrayIcon*>(), nullptr);
    EXPECT_EQ(m_window->findChild<QMenu*>("menuTray"), nullptr);
    EXPECT_EQ(Setting(), "") << "nothing was tried, nothing changed";
}

TEST_F(TrayHostTest, TheSlotsShowAndHideTheWindow) {
    CSXGUI& window = MakeWindow();
    Pattern()->setText("alpha");
    // Shown from the tray (or by an outside request): in front, the text selected.
    ASSERT_TRUE(QMetaObject::invokeMethod(&window, "onShowFromTray"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(Pattern()->selectedText(), "alpha");
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(WaitUntil([&] { return window.isActiveWindow(); }));
    // A double click never hides; the toggle hides the window in front.
    ASSERT_TRUE(QMetaObject::invokeMethod(
        &window, "onSystemTrayIcon",
        Q_ARG(QSystemTrayIcon::ActivationReason, QSystemTrayIcon::DoubleClick)));
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(QMetaObject::invokeMethod(&window, "onCallTray"));
    EXPECT_TRUE(window.isHidden());
    // Again: it comes back with the text selected; a single click is the toggle too.
    Pattern()->deselect();
    ASSERT_TRUE(QMetaObject::invokeMethod(
        &window, "onSystemTrayIcon",
        Q_ARG(QSystemTrayIcon::ActivationReason, QSystemTrayIcon::Trigger)));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(Pattern()->selectedText(), "alpha");
    // Minimised: shown normal again.
    window.showMinimized();
    ASSERT_TRUE(QMetaObject::invokeMethod(&window, "onCallTray"));
    EXPECT_FALSE(window.isMinimized());
}

// What a key press writes into the dialog's line edit.
TEST_F(TrayHostTest, TheDialogCapturesKeyCombinations) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* shown;
    } cases[] = {
        // A modifier's own press carries the state before it (QKeyEvent adds its bit).
        {Qt::Key_Control, Qt::NoModifier, "CTRL+"},
        {Qt::Key_Alt, Qt::ControlModifier, "CTRL+ALT+"},
        {Qt::Key_F, Qt::ControlModifier | Qt::AltModifier, "CTRL+ALT+F"},
        {Qt::Key_F1, Qt::ShiftModifier, "SHIFT+F1"},
        {Qt::Key_Q, Qt::AltModifier, "ALT+Q"},
        {Qt::Key_F, Qt::NoModifier, ""},
        {Qt::Key_F, Qt::KeypadModifier, ""},
    };
    QString hotkey = QStringLiteral("Alt+Q");
    CTrayHotkeyConfigDlg dialog(hotkey);
    auto* edit = dialog.findChild<QLineEdit*>("hotkeyEdit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "Alt+Q");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QStringLiteral("f"));
        QApplication::sendEvent(edit, &press);
        EXPECT_EQ(edit->text(), c.shown);
    }
    EXPECT_EQ(hotkey, "Alt+Q");
}

// Save: unchanged ends Rejected without a message; an incomplete combination gets
// text 1225 and one that cannot be registered (offscreen: none can) text 1226,
// and the dialog stays open.
TEST_F(TrayHostTest, TheDialogRefusesWhatItCannotRegister) {
    const struct {
        const char* entered;
        QStringList message;
    } cases[] = {{"Alt+Q", {}},
                 {"CTRL+", {"1225"}},
                 {"", {"1225"}},
                 {"Q", {"1225"}},
                 {"CTRL+ALT+F", {"1226"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entered);
        QString hotkey = QStringLiteral("Alt+Q");
        CTrayHotkeyConfigDlg dialog(hotkey);
        dialog.findChild<QLineEdit*>("hotkeyEdit")->setText(c.entered);
        ModalDriver driver([&](QWidget* box) {
            if (box == &dialog) {
                dialog.findChild<QPushButton*>("save")->click();
                return;
            }
            ModalDriver::Accept(box);
            dialog.reject();  // it stayed open: the user gives up
        });
        const int result = dialog.exec();
        EXPECT_EQ(result, QDialog::Rejected);
        QStringList shown;
        for (const auto& record : driver.Records()) {
            if (record.className == "QMessageBox") {
                shown << record.textIds;
                EXPECT_EQ(record.title, "Hot key for tray");
            }
        }
        EXPECT_EQ(shown, c.message);
        EXPECT_EQ(hotkey, "Alt+Q");
    }
    QString hotkey = QStringLiteral("Alt+Q");
    CTrayHotkeyConfigDlg dialog(hotkey);
    EXPECT_FALSE(sxtest::SaveScreenshot(&dialog, "window", "hotkey-dialog").isNull());
}

}  // namespace
