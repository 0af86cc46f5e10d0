// The bookmark manager: the list shows the current group's own bookmarks, filtered
// by title; deletion of several bookmarks asks once; double-clicking announces the
// bookmark; the Delete key follows the pointer and rests while a rename runs; a
// rename, a new group and Cancel as they reach the file; and its screenshot.
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "BookmarkFixture.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "bookmark/BookmarkManagerDialog.h"

namespace {

using sxtest::BookmarkXml;
using sxtest::ModalDriver;

// The data is built so that wrong answers show. The titles of "work" are stored as "Budget plan",
// "minutes", "Old PLANS" but sort differently, "minutes" has "plan" only in its path, and "plan
// inside" sits one level deeper, where neither the list nor a deletion in "work" may reach it.
const char kTwoGroups[] =
    "    <bookmark id=\"1\" title=\"Root Note\"><pos>3</pos><path>/d/root.txt</path></bookmark>\n"
    "    <group id=\"2\" title=\"work\">\n"
    "        <bookmark id=\"3\" title=\"Budget plan\"><pos>10</pos>"
    "<path>/d/plan/budget.xlsx</path></bookmark>\n"
    "        <bookmark id=\"4\" title=\"minutes\"><pos>20</pos>"
    "<path>/d/plan/minutes.txt</path></bookmark>\n"
    "        <bookmark id=\"5\" title=\"Old "
    "PLANS\"><pos>30</pos><path>/d/old.txt</path></bookmark>\n"
    "        <group id=\"6\" title=\"deeper\">\n"
    "            <bookmark id=\"7\" title=\"plan inside\"><pos>40</pos>"
    "<path>/d/in.txt</path></bookmark>\n"
    "        </group>\n"
    "    </group>\n"
    "    <group id=\"8\" title=\"archive\">\n"
    "        <bookmark id=\"9\" title=\"planning\"><pos>50</pos><path>/d/a.txt</path></bookmark>\n"
    "    </group>\n";

class BookmarkManagerTest : public sxtest::BookmarkTest {
protected:
    // The base set-up has to run first: each test starts with the bookmark file removed, so a file
    // written before it would be lost. The dialog already exists by then but reads nothing until
    // Open().
    void SetUp() override {
        BookmarkTest::SetUp();
        WriteBookmarkFile(BookmarkXml(kTwoGroups));
    }

    QTreeWidget* Groups() { return m_manager.findChild<QTreeWidget*>("m_treeGroup"); }
    QTreeWidget* List() { return m_manager.findChild<QTreeWidget*>("m_treeBookmark"); }
    QLineEdit* Filter() { return m_manager.findChild<QLineEdit*>("m_editFilter"); }
    QTreeWidgetItem* Root() { return Groups()->topLevelItem(0); }
    // The search is recursive because "deeper" is a child of "work". An unknown title gives null,
    // since value(0) on an empty list yields a default pointer; with equal titles the first match
    // would win, so the test data keeps group titles distinct.
    QTreeWidgetItem* Group(const QString& title) {
        const QList<QTreeWidgetItem*> found =
            Groups()->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }

    // Loads the file afresh, so a test calls it again after Cancel or OK to see what was really
    // stored. The window must be exposed before rows have usable rectangles and before pointer
    // positions mean anything.
    void Open() {
        m_manager.LoadBookmarks();
        m_manager.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_manager));
    }

    // Hidden rows are skipped, so the result is what a user sees, whether the filter hides rows or
    // takes them out. RowTexts, in contrast, is used where no filter is set.
    QStringList Shown() {
        QStringList titles;
        for (int i = 0; i < List()->topLevelItemCount(); ++i) {
            if (!List()->topLevelItem(i)->isHidden()) {
                titles << List()->topLevelItem(i)->text(0);
            }
        }
        return titles;
    }

    // Moves the real pointer and sends no event to the widget. Key events are sent separately, so
    // a test can hold the pointer over one tree while the other one gets the key.
    void PointAt(QWidget* viewport) {
        QCursor::setPos(viewport->mapToGlobal(viewport->rect().center()));
    }

    CBookmarkManagerDialog m_manager{nullptr};
};

TEST_F(BookmarkManagerTest, ListsOnlyTheCurrentGroupsOwnBookmarksSorted) {
    Open();
    EXPECT_EQ(ChildTexts(Root()), QStringList({"archive", "work"}));
    EXPECT_EQ(Shown(), QStringList({"Root Note"}));
    // The list is read straight after the change with no event processing between, so it must be
    // refilled while setCurrentItem runs.
    Groups()->setCurrentItem(Group("work"));
    // Sorted by title in character order: capitals first.
    EXPECT_EQ(Shown(), QStringList({"Budget plan", "Old PLANS", "minutes"}));
    EXPECT_EQ(RowTexts(List(), 1), QStringList({"budget.xlsx", "old.txt", "minutes.txt"}));
    EXPECT_EQ(RowTexts(List(), 2),
              QStringList({"/d/plan/budget.xlsx", "/d/old.txt", "/d/plan/minutes.txt"}));
}

TEST_F(BookmarkManagerTest, FilterMatchesTitlesOnlyIgnoringCase) {
    Open();
    Groups()->setCurrentItem(Group("work"));
    const struct {
        const char* filter;
        QStringList shown;
    } kCases[] = {
        {"PLAN", {"Budget plan", "Old PLANS"}},  // not "minutes", whose path holds "plan"
        {"xlsx", {}},
        {"", {"Budget plan", "Old PLANS", "minutes"}},
    };
    for (const auto& c : kCases) {
        Filter()->setText(c.filter);
        EXPECT_EQ(Shown(), c.shown) << c.filter;
    }
    // The filter text stays while the group changes, so each newly shown group must be filtered at
    // once: "planning" passes in "archive", while "Root Note" does not and leaves the root's list
    // empty.
    Filter()->setText("plan");
    Groups()->setCurrentItem(Group("archive"));
    EXPECT_EQ(Shown(), QStringList({"planning"}));
    Groups()->setCurrentItem(Group("deeper"));
    EXPECT_EQ(Shown(), QStringList({"plan inside"}));
    Groups()->setCurrentItem(Root());
    EXPECT_EQ(Shown(), QStringList());
    Filter()->clear();
    EXPECT_EQ(Shown(), QStringList({"Root Note"}));
}

TEST_F(BookmarkManagerTest, DeletingSelectedBookmarksAsksOnceWithTheirNumber) {
    // The answer is set beforehand because the question is modal: onDelBookmark does not return
    // until the box has been closed.
    m_driver->SetAnswer(ModalDriver::ClickButton(QMessageBox::Yes));
    Open();
    Groups()->setCurrentItem(Group("work"));
    List()->selectAll();
    m_manager.onDelBookmark();
    ASSERT_EQ(m_driver->Records().size(), 1);
    EXPECT_EQ(m_driver->Records()[0].textIds, QStringList({"1049", "1368"}));
    // The pack's text is its id in brackets followed by the filled-in "%1", here the number of
    // selected rows: 3.
    EXPECT_EQ(m_driver->Records()[0].text, "⟦1368⟧3");
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    m_manager.onSave();
    EXPECT_FALSE(m_manager.isVisible());
    EXPECT_FALSE(FileText().contains("minutes"));
    // "plan inside" belongs to the subgroup "deeper", so selecting all rows of "work" did not
    // include it.
    EXPECT_TRUE(FileText().contains("plan inside"));
}

TEST_F(BookmarkManagerTest, DoubleClickAnnouncesPathAndPositionOnceAndStaysOpen) {
    Open();
    Groups()->setCurrentItem(Group("work"));
    QList<QPair<QString, int>> shown;
    QObject::connect(&m_manager, &CBookmarkManagerDialog::msgShowFile,
                     [&shown](const QString& file, int pos) { shown << qMakePair(file, pos); });
    // Row 2 is "minutes" in sorted order, though it is second in the file; that is where the
    // expected position 20 comes from.
    QTreeWidgetItem* row = List()->topLevelItem(2);
    const QPoint center = List()->visualItemRect(row).center();
    // A double click as the mouse makes it: a click, then the second press.
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, center);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, center);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], qMakePair(QString("/d/plan/minutes.txt"), 20));
    EXPECT_TRUE(m_manager.isVisible());
    m_manager.onBookmarkDoubleClicked(Group("work"), 0);  // a group is no bookmark
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(BookmarkManagerTest, DeleteKeyFollowsThePointerAndRestsDuringARename) {
    Open();
    Groups()->setCurrentItem(Group("work"));
    List()->setCurrentItem(List()->topLevelItem(0));
    // Answered No: only which question comes is looked at.
    PointAt(Groups()->viewport());
    // The key goes to the bookmark list while the pointer rests on the groups, and the group
    // question must come. The focus therefore does not decide what is deleted.
    QTest::keyRelease(List(), Qt::Key_Delete);
    PointAt(List()->viewport());
    QTest::keyRelease(List(), Qt::Key_Delete);
    PointAt(Filter());
    QTest::keyRelease(Groups(), Qt::Key_Delete);
    // Three key presses but two questions: with the pointer over the filter, neither tree is meant
    // and nothing is asked.
    ASSERT_EQ(m_driver->Records().size(), 2);
    EXPECT_EQ(m_driver->Records()[0].text, "⟦1362⟧work");
    EXPECT_EQ(m_driver->Records()[1].text, "⟦1368⟧1");

    // A rename from the context menu: the Delete key does nothing until it ends.
    QTimer::singleShot(0, [this] {
        // Runs inside the menu's own event loop. The timer has to be queued before
        // onContextMenuBookmark, which blocks until the menu closes.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu != nullptr) {
            QAction* rename = menu->actions().value(1);
            menu->close();
            rename->trigger();
        }
    });
    m_manager.onContextMenuBookmark(List()->visualItemRect(List()->topLevelItem(0)).center());
    // The rename editor is a child of the list only while the rename runs, so finding one proves
    // that the menu action started it.
    QLineEdit* editor = List()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    PointAt(List()->viewport());
    QTest::keyRelease(List(), Qt::Key_Delete);
    EXPECT_EQ(m_driver->Records().size(), 2);
    editor->setText("renamed");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the editor commits on the next turn
    // The pointer is still over the list, so the third question shows that the end of the rename
    // woke the key again.
    QTest::keyRelease(List(), Qt::Key_Delete);
    EXPECT_EQ(m_driver->Records().size(), 3);
}

TEST_F(BookmarkManagerTest, RenamesAndNewGroupsReachTheFileOnlyThroughOk) {
    Open();
    Groups()->setCurrentItem(Group("work"));
    QTreeWidgetItem* row = List()->topLevelItem(2);
    // Without the editable flag editItem would open no editor; here the rename starts directly
    // instead of through the context menu.
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    List()->editItem(row, 0);
    QLineEdit* editor = List()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("a new title");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(List()->findItems("a new title", Qt::MatchExactly).size(), 1);
    // The root is made current so that the new group lands beside "archive" and "work", not inside
    // "work".
    Groups()->setCurrentItem(Root());
    m_manager.onAddGroup();
    QTreeWidgetItem* added = Groups()->currentItem();
    EXPECT_EQ(added->text(0), "⟦1363⟧");
    // Sorted into place by title (in character order): "archive", "work", then
    // the bracketed id.
    EXPECT_EQ(ChildTexts(Root()), QStringList({"archive", "work", "⟦1363⟧"}));
    EXPECT_TRUE(added->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(List()->topLevelItemCount() == 0);

    const QByteArray before = FileText();
    m_manager.onCancel();
    EXPECT_EQ(FileText(), before);
    // Reading the file again must bring back the old groups, which shows that Cancel also dropped
    // the edits held in the dialog.
    Open();
    EXPECT_EQ(ChildTexts(Root()), QStringList({"archive", "work"}));

    Groups()->setCurrentItem(Group("work"));
    // The row is looked up again, since the pointer taken before the reload may no longer be
    // valid. It still has its old title because the first rename was cancelled.
    row = List()->findItems("minutes", Qt::MatchExactly).value(0);
    ASSERT_NE(row, nullptr);
    row->setText(0, "a new title");
    // Changing the text and calling the slot by hand stands in for an editor's commit.
    m_manager.onRename(row, 0);
    m_manager.onSave();
    EXPECT_TRUE(FileText().contains("title=\"a new title\""));
    Open();
    // No group is chosen after this Open(), so the manager must come back showing "work". The
    // lower-case "a" sorts after the capitals "B" and "O".
    EXPECT_EQ(Shown(), QStringList({"Budget plan", "Old PLANS", "a new title"}));
}

TEST_F(BookmarkManagerTest, Screenshot) {
    Open();
    // A set size, an expanded group and a current row give the picture the same content on each
    // run.
    m_manager.resize(760, 450);
    Group("work")->setExpanded(true);
    Groups()->setCurrentItem(Group("work"));
    List()->setCurrentItem(List()->topLevelItem(0));
    EXPECT_FALSE(sxtest::SaveScreenshot(&m_manager, "libraries", "bookmark-manager").isNull());
}

}  // namespace
