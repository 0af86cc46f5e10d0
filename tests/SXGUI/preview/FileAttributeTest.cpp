// The attribute pane on real files made here: its rows with escaped values, a
// value naming a file opened only through the link policy, and a missing file.
#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

#include "ModalDriver.h"
#include "PreviewTestSetup.h"
#include "TestLanguagePack.h"
#include "UrlCapture.h"
#include "preview/FileAttribute.h"

namespace {

// Loads real temporary files into the attribute pane and checks its rows, its finish signal and
// what activating a row opens. Each test makes its file with MakeFile, loads it through onLoad and
// finds rows by their label with RowNamed. For activation, a UrlCapture records what would be
// opened and a ModalDriver answers the question box, so both must exist before the signal is
// emitted.
class FileAttributeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sxtest::UseTestLanguage(); }

    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // A file of size bytes named name in the test's folder; its path.
    QString MakeFile(const QString& name, int size, bool executable = false) {
        const QString path = folder.filePath(name);
        QFile file(path);
        // EXPECT and not ASSERT, because gtest's fatal checks return without a value and so fit
        // only void functions.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        file.close();
        if (executable) {
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        }
        return path;
    }

    // Compares column 0 with the language pack's text for id, so the lookup depends on
    // UseTestLanguage having run. Without a match it gives nullptr, which callers check before
    // they read the row.
    static QTreeWidgetItem* RowNamed(const CFileAttribute& pane, int id) {
        for (int i = 0; i < pane.topLevelItemCount(); ++i) {
            if (pane.topLevelItem(i)->text(0) == sxtest::PackText(id)) {
                return pane.topLevelItem(i);
            }
        }
        return nullptr;
    }

    QTemporaryDir folder;
};

TEST_F(FileAttributeTest, ListsTheFilesNameFolderSizeAndTimeOnce) {
    // The name has a double space, angle brackets and an ampersand to show that markup is escaped
    // and spaces survive. The size 1536 is 1.5 times 1024, which the size row must show as "1.50
    // KB".
    const QString path = MakeFile(QStringLiteral("a  <b>&c.txt"), 1536);
    CFileAttribute pane;
    QSignalSpy finished(&pane, &CFileElementInfo::loadFinish);
    pane.onLoad(path);
    // Loading the same path again must neither signal a second time nor double the rows: one
    // signal and four rows are expected below.
    pane.onLoad(path);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(pane.isHeaderHidden());
    EXPECT_EQ(pane.headerItem()->text(0), sxtest::PackText(1318));
    EXPECT_EQ(pane.headerItem()->text(1), sxtest::PackText(1319));
    EXPECT_EQ(pane.contextMenuPolicy(), Qt::NoContextMenu);

    ASSERT_EQ(pane.topLevelItemCount(), 4);
    QTreeWidgetItem* name = RowNamed(pane, 1003);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(1), QStringLiteral("a  &lt;b&gt;&amp;c.txt"));  // markup shown as text
    // The role keeps the plain path while the visible text is escaped; an escaped path would name
    // no file.
    EXPECT_EQ(name->data(1, kAttributeTargetRole).toString(), path);
    ASSERT_NE(RowNamed(pane, 1004), nullptr);
    EXPECT_EQ(RowNamed(pane, 1004)->text(1), folder.path().toHtmlEscaped());
    ASSERT_NE(RowNamed(pane, 1007), nullptr);
    EXPECT_EQ(RowNamed(pane, 1007)->text(1), QStringLiteral("1.50 KB"));
    ASSERT_NE(RowNamed(pane, 1006), nullptr);
    // The time depends on when the test runs, so only its presence is checked.
    EXPECT_FALSE(RowNamed(pane, 1006)->text(1).isEmpty());
}

TEST_F(FileAttributeTest, AMissingFileLeavesThePaneEmptyAndStillFinishes) {
    CFileAttribute pane;
    QSignalSpy finished(&pane, &CFileElementInfo::loadFinish);
    pane.onLoad(folder.filePath(QStringLiteral("gone.txt")));
    // The signal must come even without a file, so that whoever waits for the pane to finish is
    // not left waiting.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(pane.topLevelItemCount(), 0);
    EXPECT_TRUE(pane.IsLoaded());
}

TEST_F(FileAttributeTest, AValueNamingAFileOpensOnlyThroughTheLinkPolicy) {
    const QString text = MakeFile(QStringLiteral("notes.txt"), 10);
    const QString program = MakeFile(QStringLiteral("tool"), 10, true);
    struct Case {
        QString file;
        int row;
        int column;
        int answer;  // the button the driver clicks
        int boxes;   // questions asked
        bool opened;
    };
    // Together the cases separate three outcomes: asked and opened (Yes), asked but not opened
    // (No), and never asked. The last holds for the label column, for a value without a target,
    // and for an executable file, even though the driver stands ready to click Yes.
    const Case cases[] = {
        {text, 1003, 1, QMessageBox::Yes, 1, true},     {text, 1003, 1, QMessageBox::No, 1, false},
        {text, 1004, 1, QMessageBox::Yes, 1, true},      // the folder
        {text, 1003, 0, QMessageBox::Yes, 0, false},     // the name column
        {text, 1007, 1, QMessageBox::Yes, 0, false},     // a size names nothing
        {program, 1003, 1, QMessageBox::Yes, 0, false},  // never started
    };
    for (const Case& c : cases) {
        CFileAttribute pane;
        pane.onLoad(c.file);
        QTreeWidgetItem* row = RowNamed(pane, c.row);
        ASSERT_NE(row, nullptr) << c.row;
        sxtest::UrlCapture urls;
        sxtest::ModalDriver driver(sxtest::ModalDriver::ClickButton(c.answer));
        // Emitting the signal stands in for the user's activation, so the pane need not be shown.
        emit pane.itemActivated(row, c.column);
        const QString target = row->data(1, kAttributeTargetRole).toString();
        EXPECT_EQ(driver.Records().size(), c.boxes) << c.row << " " << c.column;
        if (c.boxes > 0) {
            EXPECT_EQ(driver.Records().at(0).text, QUrl::fromLocalFile(target).toString());
        }
        // ASSERT, because at(0) below needs an entry when one is expected.
        ASSERT_EQ(urls.Urls().size(), c.opened ? 1 : 0) << c.row << " " << c.column;
        if (c.opened) {
            EXPECT_EQ(urls.Urls().at(0), QUrl::fromLocalFile(target));
        }
    }
}

TEST_F(FileAttributeTest, AValueWhoseFileWentAwayOpensNothing) {
    const QString path = MakeFile(QStringLiteral("brief.txt"), 10);
    CFileAttribute pane;
    pane.onLoad(path);
    // Removed after loading, so the row still carries its target and the missing file can be
    // noticed only on activation. Neither a question nor an opened address may follow.
    ASSERT_TRUE(QFile::remove(path));
    sxtest::UrlCapture urls;
    sxtest::ModalDriver driver;
    emit pane.itemActivated(RowNamed(pane, 1003), 1);
    EXPECT_TRUE(driver.Records().isEmpty());
    EXPECT_TRUE(urls.Urls().isEmpty());
}

}  // namespace
