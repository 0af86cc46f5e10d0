// The tray hot-key dialog on a real X server: a complete combination that no one
// holds is registered for a trial and accepted with its native text; the trial
// leaves the key free again; a combination another client holds is refused and
// the dialog stays open.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "ModalDriver.h"
#include "XClient.h"
#include "window/TrayHotkeyConfigDlg.h"

namespace {

using sxtest::ModalDriver;

// Types text into the dialog's line edit and saves; the dialog's result.
int SaveWith(CTrayHotkeyConfigDlg& dialog, const QString& text, int* boxes) {
    dialog.findChild<QLineEdit*>("hotkeyEdit")->setText(text);
    ModalDriver driver([&](QWidget* box) {
        if (box == &dialog) {
            dialog.findChild<QPushButton*>("save")->click();
            return;
        }
        ++*boxes;
        ModalDriver::Accept(box);
        dialog.reject();
    });
    return dialog.exec();
}

TEST(TrayHotkeyDialogTest, AFreeCombinationIsAcceptedInItsNativeText) {
    sxtest::XClient other;
    ASSERT_TRUE(other.IsOpen());
    QString hotkey = QStringLiteral("Alt+Q");
    CTrayHotkeyConfigDlg dialog(hotkey);
    int boxes = 0;
    EXPECT_EQ(SaveWith(dialog, "CTRL+ALT+K", &boxes), QDialog::Accepted);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(hotkey, "Ctrl+Alt+K");
    // The trial's grab is gone with the check.
    EXPECT_TRUE(other.Grab(other.Keycode("k"), 4 | 8));
}

TEST(TrayHotkeyDialogTest, ACombinationAnotherClientHoldsIsRefused) {
    sxtest::XClient other;
    ASSERT_TRUE(other.IsOpen());
    ASSERT_TRUE(other.Grab(other.Keycode("j"), 4 | 8));
    QString hotkey = QStringLiteral("Alt+Q");
    CTrayHotkeyConfigDlg dialog(hotkey);
    int boxes = 0;
    EXPECT_EQ(SaveWith(dialog, "CTRL+ALT+J", &boxes), QDialog::Rejected);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(hotkey, "Alt+Q");
}

}  // namespace
