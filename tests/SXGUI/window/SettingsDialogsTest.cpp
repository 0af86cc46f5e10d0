// The small settings dialogs of the tool menu: the time dialog starts at the given
// time (00:00 for a text that is no time) and writes a five-character "hh:mm" only
// on save; the font dialog writes the chosen family only on save; closed any other
// way, both leave the caller's text alone and end Rejected. Their save button
// stands out from its face in the light and the dark style.
#include <gtest/gtest.h>

#include <QFontComboBox>
#include <QPushButton>
#include <QTimeEdit>

#include "ModalDriver.h"
#include "PixelProbe.h"
#include "WindowTestSetup.h"
#include "filetypes/Theme.h"
#include "window/FontConfigDlg.h"
#include "window/TimeDlg.h"
#include "window/TrayHotkeyConfigDlg.h"

namespace {

using sxtest::ModalDriver;

void Save(QWidget* dialog) {
    dialog->findChild<QPushButton*>("save")->click();
}

TEST(SettingsDialogsTest, TheTimeDialogWritesHoursAndMinutesOnlyOnSave) {
    ASSERT_TRUE(sxtest::UseTestLanguagePack());
    const struct {
        const char* given;
        const char* shown;
    } cases[] = {{"07:45", "07:45"},
                 {"23:59", "23:59"},
                 {"no time", "00:00"},
                 {"", "00:00"},
                 {"7:5", "00:00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        QString time = QString::fromLatin1(c.given);
        QString shown;
        ModalDriver driver([&shown](QWidget* box) {
            shown = box->findChild<QTimeEdit*>()->time().toString("hh:mm");
            Save(box);
        });
        CTimeDlg dialog(time, nullptr);
        EXPECT_EQ(dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(time, c.shown);
    }
    QString time = QStringLiteral("07:45");
    ModalDriver driver([](QWidget* box) {
        box->findChild<QTimeEdit*>()->setTime(QTime(9, 30));
        ModalDriver::Reject(box);
    });
    CTimeDlg dialog(time, nullptr);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(time, "07:45");
}

TEST(SettingsDialogsTest, TheFontDialogWritesTheChosenFamilyOnlyOnSave) {
    ASSERT_TRUE(sxtest::UseTestLanguagePack());
    QString family = QStringLiteral("No Such Family");
    QString offered;
    ModalDriver driver([&offered](QWidget* box) {
        offered = box->findChild<QFontComboBox*>()->currentFont().family();
        Save(box);
    });
    CFontConfigDlg dialog(family, nullptr);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_FALSE(offered.isEmpty());
    EXPECT_EQ(family, offered);

    // The family given is the one shown.
    const QString chosen = family;
    driver.SetAnswer([&offered](QWidget* box) {
        offered = box->findChild<QFontComboBox*>()->currentFont().family();
        ModalDriver::Reject(box);
    });
    CFontConfigDlg again(family, nullptr);
    EXPECT_EQ(again.exec(), QDialog::Rejected);
    EXPECT_EQ(offered, chosen);
    EXPECT_EQ(family, chosen);
}

TEST(SettingsDialogsTest, TheSaveButtonStandsOutInBothStyles) {
    ASSERT_TRUE(sxtest::UseTestLanguagePack());
    for (const int style : {ThemeDark, ThemeLight}) {
        CTheme::Instance()->SetTheme(style);
        QString time = QStringLiteral("07:45");
        QString family = QStringLiteral("DejaVu Sans");
        QString hotkey = QStringLiteral("Alt+Q");
        CTimeDlg timeDialog(time, nullptr);
        CFontConfigDlg fontDialog(family, nullptr);
        CTrayHotkeyConfigDlg hotkeyDialog(hotkey);
        for (QDialog* dialog :
             {static_cast<QDialog*>(&timeDialog), static_cast<QDialog*>(&fontDialog),
              static_cast<QDialog*>(&hotkeyDialog)}) {
            dialog->show();
            auto* save = dialog->findChild<QPushButton*>("save");
            const QColor face =
                sxtest::DominantColour(save->grab().toImage(), save->rect().adjusted(3, 3, -3, -3));
            EXPECT_GE(sxtest::IconContrast(save->icon(), face), 3.0)
                << dialog->metaObject()->className() << " style " << style;
        }
    }
    CTheme::Instance()->SetTheme(ThemeNone);
}

}  // namespace
