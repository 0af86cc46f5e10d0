// The sudo password dialog as the user sees it: its title, the attempt in the
// label, a field that hides the password until its button shows it, and OK that
// hands over what was typed (an empty field counts as no answer).
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ModalDriver.h"
#include "Screenshot.h"
#include "desktop/SudoLinux.h"

namespace {

class CVisibleSudo : public CSudo {
public:
    using CSudo::getSudoPasswd;
};

TEST(PasswordDialogTest, HidesThePasswordUntilAskedAndHandsOverWhatWasTyped) {
    QLineEdit::EchoMode before = QLineEdit::Normal;
    QLineEdit::EchoMode shown = QLineEdit::Password;
    sxtest::ModalDriver driver([&](QWidget* box) {
        auto* edit = box->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->setText(QStringLiteral("typed secret"));
        before = edit->echoMode();
        EXPECT_FALSE(sxtest::SaveScreenshot(box, "desktop", "sudo-password").isNull());
        box->findChild<QPushButton*>(QStringLiteral("PasswordShowButton"))->click();
        shown = edit->echoMode();
        EXPECT_FALSE(sxtest::SaveScreenshot(box, "desktop", "sudo-password-shown").isNull());
        sxtest::ModalDriver::Accept(box);
    });
    CVisibleSudo sudo;
    QString password;
    EXPECT_TRUE(sudo.getSudoPasswd(password));
    EXPECT_EQ(password, "typed secret");
    EXPECT_EQ(before, QLineEdit::Password);
    EXPECT_EQ(shown, QLineEdit::Normal);
    ASSERT_EQ(driver.Records().size(), 1);
    EXPECT_EQ(driver.Records().first().objectName, "SudoPasswordDialog");
    EXPECT_TRUE(driver.Records().first().text.contains("(0/5)"));

    driver.SetAnswer([](QWidget* box) { sxtest::ModalDriver::Accept(box); });
    QString empty;
    EXPECT_FALSE(sudo.getSudoPasswd(empty));  // OK on an empty field
    driver.SetAnswer(&sxtest::ModalDriver::Reject);
    EXPECT_FALSE(sudo.getSudoPasswd(empty));
}

}  // namespace
