// The index path dialog: it shows the stored index folder, turns a chosen folder
// into "<choice>/Serlix" (runs of separators collapsed), creates the shown folder
// on OK, and is accepted only when the shown folder, cleaned, differs from the
// stored one letter for letter, so choosing the current folder's parent again is
// no change. Also its screenshot in both styles.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include "ModalDriver.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "WindowTestSetup.h"
#include "filetypes/Theme.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "window/IndexPathDlg.h"

namespace {

using sxtest::ModalDriver;

class IndexPathDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sxtest::UseTestLanguagePack());
        InitSettings();
    }

    // Runs the dialog; chosen (when set) is picked in the folder chooser first.
    int Run(const QString& chosen, QString& shown) {
        int answers = 0;
        ModalDriver driver([&](QWidget* box) {
            if (auto* chooser = qobject_cast<QFileDialog*>(box)) {
                chooser->setDirectory(chosen);
                ModalDriver::Accept(chooser);
                return;
            }
            const char* button = answers++ == 0 && !chosen.isEmpty() ? "browse" : "ok";
            box->findChild<QPushButton*>(button)->click();
        });
        CIndexPathDlg dialog(nullptr);
        const int result = dialog.exec();
        shown = dialog.GetPath();
        return result;
    }
};

TEST_F(IndexPathDlgTest, AcceptsOnlyAFolderThatDiffers) {
    const QString root = sxtest::MakeTempDir("indexpath");
    const QString current = root + "/Serlix";
    const QString other = sxtest::MakeTempDir("other");
    const struct {
        const char* name;
        QString stored;  // empty: no setting
        QString chosen;  // empty: OK without browsing
        int result;
        QString shown;
    } cases[] = {
        {"ok without browsing", current, "", QDialog::Rejected, current},
        {"the current folder's parent", current, root, QDialog::Rejected, current},
        {"another folder", current, other, QDialog::Accepted, other + "/Serlix"},
        {"no setting yet", "", other, QDialog::Accepted, other + "/Serlix"},
        {"a stored path with a final slash", current + "/", root, QDialog::Rejected, current},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetSettingValue(kSettingIndexDir, c.stored));
        QDir(current).removeRecursively();
        QString shown;
        EXPECT_EQ(Run(c.chosen, shown), c.result);
        EXPECT_EQ(QDir::cleanPath(shown), QDir::cleanPath(c.shown));
        // OK creates the folder it shows.
        EXPECT_TRUE(QFileInfo(c.shown).isDir());
    }
}

TEST_F(IndexPathDlgTest, BuildsTheProductFolderBelowTheChoice) {
    const struct {
        const char* chosen;
        const char* shown;
    } cases[] = {{"/", "/Serlix"},           {"/data", "/data/Serlix"},
                 {"/data/", "/data/Serlix"}, {"//data//x", "/data/x/Serlix"},
                 {"/Data", "/Data/Serlix"},  {"", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(CIndexPathDlg::PathForChoice(c.chosen), c.shown) << c.chosen;
    }
}

// Letter case counts: "/a/Serlix" and "/A/Serlix" are two folders here.
TEST_F(IndexPathDlgTest, AFolderThatDiffersOnlyInLetterCaseIsAChange) {
    const QString lower = sxtest::MakeTempDir("case") + "/lower";
    const QString upper = QFileInfo(lower).path() + "/LOWER";
    ASSERT_TRUE(QDir().mkpath(lower));
    ASSERT_TRUE(QDir().mkpath(upper));
    ASSERT_TRUE(SetSettingValue(kSettingIndexDir, lower + "/Serlix"));
    QString shown;
    EXPECT_EQ(Run(upper, shown), QDialog::Accepted);
    EXPECT_EQ(shown, upper + "/Serlix");
}

TEST_F(IndexPathDlgTest, LooksRightInBothStyles) {
    ASSERT_TRUE(SetSettingValue(kSettingIndexDir, "/home/user/.local/share/serlix/data"));
    for (const int style : {1, 2}) {
        CTheme::Instance()->SetTheme(style);
        CIndexPathDlg dialog(nullptr);
        EXPECT_FALSE(
            sxtest::SaveScreenshot(
                &dialog, "menus", style == 1 ? "index-path-dialog-light" : "index-path-dialog-dark")
                .isNull());
    }
}

}  // namespace
