// The folder chooser: the dialog starts in the given folder with the given title,
// answers the folder the user accepts, and nothing when cancelled.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>

#include "ModalDriver.h"
#include "TestEnvironment.h"
#include "desktop/FolderChooser.h"

namespace {

TEST(FolderChooserTest, AnswersTheAcceptedFolderAndNothingWhenCancelled) {
    const QString start = sxtest::MakeTempDir("start");
    const QString chosen = sxtest::MakeTempDir("chosen");
    QString seenFolder;
    sxtest::ModalDriver driver([&](QWidget* box) {
        auto* dialog = qobject_cast<QFileDialog*>(box);
        ASSERT_NE(dialog, nullptr);
        seenFolder = dialog->directory().absolutePath();
        dialog->setDirectory(chosen);
        sxtest::ModalDriver::Accept(dialog);
    });
    const QString answer =
        UtilGui::GetExistingDirectory(nullptr, "Pick", start, QFileDialog::ShowDirsOnly);
    EXPECT_EQ(QDir(answer).canonicalPath(), QDir(chosen).canonicalPath());
    EXPECT_EQ(QDir(seenFolder).canonicalPath(), QDir(start).canonicalPath());
    ASSERT_EQ(driver.Records().size(), 1);
    EXPECT_EQ(driver.Records().first().title, "Pick");
    EXPECT_EQ(driver.Records().first().className, "QFileDialog");

    driver.SetAnswer(&sxtest::ModalDriver::Reject);
    EXPECT_TRUE(
        UtilGui::GetExistingDirectory(nullptr, "Pick", start, QFileDialog::ShowDirsOnly).isEmpty());
}

}  // namespace
