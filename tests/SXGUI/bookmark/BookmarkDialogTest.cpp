// The add-bookmark dialog: where a new bookmark goes and what it stores, the
// groups it adds, renames and deletes, what Cancel leaves, the Delete key, a failed
// write (told, the dialog kept open with its edits, no second copy on the next OK),
// what survives between openings, its group buttons standing out in both styles
// after a switch, and its screenshot.
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "BookmarkFixture.h"
#include "FileSizeLimit.h"
#include "PixelProbe.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "bookmark/BookmarkDialog.h"
#include "filetypes/Theme.h"

namespace {

using sxtest::BookmarkXml;
using sxtest::ModalDriver;

// Drives a CBookmarkDialog by calling its slots directly, then judges the outcome by the group
// tree, the bookmark file on disk and the message boxes that the driver recorded. The dialog is a
// member, so openings within one test share its state, and the tests that call Open twice rely on
// that. The base fixture's constructor has run before m_dialog is built, so an old bookmark file
// is gone by then. m_driver is made later, in SetUp, and serves the boxes raised while a test
// runs.
class BookmarkDialogTest : public sxtest::BookmarkTest {
protected:
    QTreeWidget* Tree() { return m_dialog.findChild<QTreeWidget*>("m_treeGroup"); }
    QTreeWidgetItem* Root() { return Tree()->topLevelItem(0); }
    QLineEdit* Title() { return m_dialog.findChild<QLineEdit*>("m_editTitle"); }

    // Opens the dialog for a bookmark as the main window does.
    void Open(const QString& file = "/docs/report.txt", int pos = 42,
              const QString& pattern = "alpha") {
        // Each opening reads the file again into the same tree, so an item pointer held across two
        // openings is good only if that item was kept.
        m_dialog.LoadBookmarks();
        m_dialog.SetBookmark(file, pos, pattern);
        // show() returns at once, unlike exec(), so the test goes on with the dialog open and can
        // use isVisible() to see whether a slot closed it.
        m_dialog.show();
    }

    // Types name into the in-place editor that is open and commits it.
    void CommitEditor(const QString& name) {
        // Editors of earlier edits may still wait for their deletion.
        QLineEdit* editor = nullptr;
        // Hidden leftovers are passed over; if several editors were visible, the last one found
        // would be used.
        for (QLineEdit* each : Tree()->findChildren<QLineEdit*>()) {
            editor = each->isVisible() ? each : editor;
        }
        // A failure here leaves only this helper; the calling test goes on.
        ASSERT_NE(editor, nullptr);
        // The proposed text is cleared first, so an empty name really commits an empty text and
        // not the old one.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt's standard item delegate commits on Return through a queued call, so the item has its
        // new text only once the events have run.
        QApplication::processEvents();
    }

    CBookmarkDialog m_dialog{nullptr};
};

TEST_F(BookmarkDialogTest, ABookmarkGoesToTheCurrentGroupWithItsTitleAsTyped) {
    const struct {
        const char* title;  // typed over the proposed one; null keeps it
        int pos;
        // Only the lines that differ between cases; the path and the closing tags are added in the
        // comparison. A title of blanks is kept as it is, and position -3 is written as 0.
        const char* written;
    } kCases[] = {
        {nullptr, 42, "    <bookmark id=\"#1\" title=\"report [alpha]\">\n        <pos>42</pos>\n"},
        {"   ", 7, "    <bookmark id=\"#1\" title=\"   \">\n        <pos>7</pos>\n"},
        {"neg", -3, "    <bookmark id=\"#1\" title=\"neg\">\n        <pos>0</pos>\n"},
    };
    for (const auto& c : kCases) {
        // Without this the bookmark of the previous case would still be in the file and the
        // whole-text comparison would fail.
        QFile::remove(FilePath());
        Open("/docs/report.txt", c.pos);
        EXPECT_EQ(Tree()->currentItem(), Root());
        if (c.title != nullptr) {
            Title()->setText(c.title);
        }
        m_dialog.onAccepted();
        EXPECT_FALSE(m_dialog.isVisible());
        // The root carries text 1358 because the dialog itself created the file; files made with
        // BookmarkXml are titled "Bookmarks" instead.
        EXPECT_EQ(NumberedIds(FileText()),
                  QString("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<bookmarks title=\"⟦1358⟧\">\n") +
                      c.written +
                      "        <path>/docs/report.txt</path>\n    </bookmark>\n</bookmarks>\n");
    }
    EXPECT_TRUE(m_driver->Records().isEmpty());
}

TEST_F(BookmarkDialogTest, AnEmptyTitleIsRefusedAndNothingWritten) {
    Open();
    // Read after Open, since opening creates the file when there is none.
    const QByteArray before = FileText();
    Title()->clear();
    m_dialog.onAccepted();
    // Fatal, because the next line indexes the first record.
    ASSERT_EQ(m_driver->Records().size(), 1);
    EXPECT_EQ(m_driver->Records()[0].textIds, QStringList({"1012", "1361"}));
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(FileText(), before);
}

TEST_F(BookmarkDialogTest, TwoBookmarksOfOneDocumentAndSameNamedGroupsAreAllKept) {
    for (int i = 0; i < 2; ++i) {
        Open();
        m_dialog.onAddGroup();
        CommitEditor("same");
        // A new group becomes the current one, so without this step the bookmark would go into the
        // group and not beside it.
        Tree()->setCurrentItem(Root());
        m_dialog.onAccepted();
    }
    Open();
    EXPECT_EQ(ChildTexts(Root()), QStringList({"same", "same"}));
    const QString text = NumberedIds(FileText());
    EXPECT_EQ(text.count("title=\"report [alpha]\""), 2);
    EXPECT_EQ(text.count("id=\"#"), 4);
    // NumberedIds gives equal ids the same number, so "#4" appears only if the two groups and two
    // bookmarks have four different ids.
    EXPECT_TRUE(text.contains("id=\"#4\"")) << "every id is its own";
}

TEST_F(BookmarkDialogTest, NewGroupIsNamedAfterTheDocumentAndAnEmptyNameIsStored) {
    Open("/docs/annual.report.pdf");
    m_dialog.onAddGroup();
    QTreeWidgetItem* group = Tree()->currentItem();
    ASSERT_NE(group, Root());
    // Only the last suffix is dropped: "annual.report.pdf" gives "annual.report".
    EXPECT_EQ(group->text(0), "annual.report");
    EXPECT_TRUE(group->flags() & Qt::ItemIsEditable);
    CommitEditor("");
    EXPECT_EQ(group->text(0), "");
    m_dialog.onAccepted();
    EXPECT_EQ(NumberedIds(FileText()).split('\n').value(2), "    <group id=\"#1\" title=\"\">");
}

TEST_F(BookmarkDialogTest, DeletingTheRootEmptiesItAndAGroupGoesWithAllItHolds) {
    WriteBookmarkFile(
        BookmarkXml("    <group id=\"1\" title=\"a\">\n"
                    "        <group id=\"2\" title=\"a1\"/>\n"
                    "        <bookmark id=\"3\" title=\"in a\"/>\n"
                    "    </group>\n"
                    "    <group id=\"4\" title=\"b\"/>\n"
                    "    <bookmark id=\"5\" title=\"top\"/>\n"));
    // This answer serves both deletions below.
    m_driver->SetAnswer(ModalDriver::ClickButton(QMessageBox::Yes));
    Open();
    Tree()->setCurrentItem(Root()->child(0));
    m_dialog.onDelGroup();
    EXPECT_EQ(ChildTexts(Root()), QStringList({"b"}));
    ASSERT_EQ(m_driver->Records().size(), 1);
    EXPECT_EQ(m_driver->Records()[0].textIds, QStringList({"1049", "1362"}));
    EXPECT_EQ(m_driver->Records()[0].text, "⟦1362⟧a");
    m_dialog.onAccepted();
    // The pattern has no closing quote, so it rules out group "a" and its subgroup "a1" together.
    EXPECT_FALSE(FileText().contains("title=\"a"));
    EXPECT_TRUE(FileText().contains("title=\"top\""));

    Open();
    Tree()->setCurrentItem(Root());
    m_dialog.onDelGroup();
    EXPECT_EQ(m_driver->Records().last().text, "⟦1362⟧Bookmarks");
    EXPECT_EQ(Root()->childCount(), 0);
    EXPECT_EQ(Tree()->topLevelItemCount(), 1);
    m_dialog.onAccepted();  // the new bookmark lands in the emptied root
    // The blank after the name keeps the root tag "<bookmarks" out of the count.
    EXPECT_EQ(NumberedIds(FileText()).count("<bookmark "), 1);
    EXPECT_FALSE(FileText().contains("top"));
}

TEST_F(BookmarkDialogTest, NoDeletesWithoutYes) {
    WriteBookmarkFile(BookmarkXml("    <group id=\"1\" title=\"a\"/>\n"));
    Open();
    Tree()->setCurrentItem(Root()->child(0));
    m_dialog.onDelGroup();  // the driver answers with the default: No
    EXPECT_EQ(ChildTexts(Root()), QStringList({"a"}));
}

TEST_F(BookmarkDialogTest, CancelWritesNothingAndTheNextOpeningShowsTheFile) {
    WriteBookmarkFile(
        BookmarkXml("    <group id=\"1\" title=\"kept\">\n"
                    "        <group id=\"2\" title=\"inner\"/>\n"
                    "    </group>\n"
                    "    <group id=\"3\" title=\"deleted\"/>\n"));
    const QByteArray before = FileText();
    m_driver->SetAnswer(ModalDriver::ClickButton(QMessageBox::Yes));
    Open();
    // Held across the second opening to prove that the same item is kept, not an equal new one.
    QTreeWidgetItem* kept = Root()->child(0);
    kept->setExpanded(true);
    Tree()->setCurrentItem(Root()->child(1));
    m_dialog.onDelGroup();
    Tree()->setCurrentItem(kept);
    m_dialog.onAddGroup();
    CommitEditor("unsaved");
    // Makes "inner" current, a group that the file holds; the unsaved group will be gone at the
    // next opening.
    Tree()->setCurrentItem(kept->child(0));
    m_dialog.onRejected();
    EXPECT_EQ(FileText(), before);

    Open();
    EXPECT_EQ(ChildTexts(Root()), QStringList({"kept", "deleted"}));
    EXPECT_EQ(ChildTexts(Root()->child(0)), QStringList({"inner"}));
    // The items the user saw stay, with their expansion and the current group.
    EXPECT_EQ(Root()->child(0), kept);
    EXPECT_TRUE(kept->isExpanded());
    EXPECT_EQ(Tree()->currentItem(), kept->child(0));
}

TEST_F(BookmarkDialogTest, DeleteKeyDeletesTheGroupUnderThePointer) {
    WriteBookmarkFile(
        BookmarkXml("    <group id=\"1\" title=\"a\"/>\n"
                    "    <group id=\"2\" title=\"b\"/>\n"));
    m_driver->SetAnswer(ModalDriver::ClickButton(QMessageBox::Yes));
    Open();
    Tree()->setCurrentItem(Root()->child(0));
    // Row "b" is pointed at while "a" is current, so the test can tell the two apart. The
    // rectangle is in viewport coordinates, hence the mapping through the viewport and not the
    // tree.
    const QRect row = Tree()->visualItemRect(Root()->child(1));
    QCursor::setPos(Tree()->viewport()->mapToGlobal(row.center()));
    // Only the release is sent, so the deletion has to hang on it and not on the press.
    QTest::keyRelease(Tree(), Qt::Key_Delete);
    EXPECT_EQ(ChildTexts(Root()), QStringList({"a"}));
}

// A write that fails (here the file-size limit) is told with the reason; the dialog
// stays open with its bookmark and its group, and the next OK writes each once.
TEST_F(BookmarkDialogTest, FailedWriteIsToldAndTheDialogKeepsItsEdits) {
    Open();
    m_dialog.onAddGroup();
    CommitEditor("group kept");
    const QByteArray before = FileText();
    {
        // The inner block ends the limit's life, so the second OK below writes without it.
        const sxtest::FileSizeLimit full(16);
        ASSERT_TRUE(full.IsSet());
        m_dialog.onAccepted();
    }

    ASSERT_EQ(m_driver->Records().size(), 1);
    EXPECT_EQ(m_driver->Records()[0].textIds, QStringList({"1012", "1490"}));
    EXPECT_TRUE(m_driver->Records()[0].text.startsWith("⟦1490⟧" + FilePath() + "|"));
    // The reason's wording is left open; the text must only be longer than the message with an
    // empty second place.
    EXPECT_GT(m_driver->Records()[0].text.size(), QString("⟦1490⟧" + FilePath() + "|").size());
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_TRUE(m_dialog.isEnabled());
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(Tree()->currentItem()->text(0), "group kept");

    m_dialog.onAccepted();
    EXPECT_FALSE(m_dialog.isVisible());
    const QString text = QString::fromUtf8(FileText());
    EXPECT_EQ(text.count("title=\"group kept\""), 1);
    EXPECT_EQ(text.count("<bookmark "), 1);
}

// The window keeps the dialog: its add and delete buttons follow a switch of style.
TEST_F(BookmarkDialogTest, TheGroupButtonsStandOutInBothStylesAfterASwitch) {
    // Dark comes twice so that the switch is tried in both directions, light to dark as well as
    // dark to light.
    for (const int style : {ThemeDark, ThemeLight, ThemeDark}) {
        CTheme::Instance()->SetTheme(style);
        // The dialog is not closed between the rounds, so the same buttons have to take on each
        // new style.
        Open();
        const QColor face = sxtest::FaceColour(&m_dialog);
        for (QPushButton* button : m_dialog.findChildren<QPushButton*>()) {
            if (button->text().isEmpty()) {  // the icon buttons
                EXPECT_GE(sxtest::IconContrast(button->icon(), face), 3.0) << "style " << style;
            }
        }
    }
    // The theme object is shared by the whole process; left dark, it would colour the tests that
    // run later.
    CTheme::Instance()->SetTheme(ThemeNone);
}

TEST_F(BookmarkDialogTest, Screenshot) {
    WriteBookmarkFile(
        BookmarkXml("    <group id=\"1\" title=\"Projects\">\n"
                    "        <group id=\"2\" title=\"Serlix\"/>\n"
                    "        <group id=\"3\" title=\"Reports 2026\"/>\n"
                    "    </group>\n"
                    "    <group id=\"4\" title=\"Reading\"/>\n"));
    Open("/home/me/docs/annual report.pdf", 1234, "revenue");
    // Expanded so that the nested group made current next shows in the picture.
    Root()->child(0)->setExpanded(true);
    Tree()->setCurrentItem(Root()->child(0)->child(1));
    EXPECT_FALSE(sxtest::SaveScreenshot(&m_dialog, "libraries", "bookmark-add").isNull());
}

}  // namespace
