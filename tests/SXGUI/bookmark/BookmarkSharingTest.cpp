// The two bookmark dialogs keep separate copies of the file; neither save drops
// what the other saved in between: a bookmark added in the add dialog survives a
// later save of the manager, the manager's deletions and renames survive a later
// save of the add dialog, ids stay unique when both made one in the same second,
// and a save started while another runs lands after it.
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>

#include "BookmarkFixture.h"
#include "TestEnvironment.h"
#include "bookmark/BookmarkDialog.h"
#include "bookmark/BookmarkManagerDialog.h"

namespace {

using sxtest::BookmarkXml;
using sxtest::ModalDriver;

class BookmarkSharingTest : public sxtest::BookmarkTest {
protected:
    void SetUp() override {
        BookmarkTest::SetUp();
        WriteBookmarkFile(
            BookmarkXml("    <group id=\"1\" title=\"work\">\n"
                        "        <bookmark id=\"2\" title=\"old\"><pos>1</pos>"
                        "<path>/d/old.txt</path></bookmark>\n"
                        "    </group>\n"
                        "    <group id=\"3\" title=\"doomed\"/>\n"));
        m_driver->SetAnswer(ModalDriver::ClickButton(QMessageBox::Yes));
    }

    QTreeWidgetItem* Group(QWidget* dialog, const QString& title) {
        auto* tree = dialog->findChild<QTreeWidget*>("m_treeGroup");
        return tree->findItems(title, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    }
    void SetCurrentGroup(QWidget* dialog, const QString& title) {
        dialog->findChild<QTreeWidget*>("m_treeGroup")->setCurrentItem(Group(dialog, title));
    }
    QTreeWidget* List() { return m_manager.findChild<QTreeWidget*>("m_treeBookmark"); }

    // The add dialog opened and its bookmark filed under group, not saved yet.
    void PrepareBookmark(const QString& group, const QString& file) {
        m_add.LoadBookmarks();
        m_add.SetBookmark(file, 5, "x");
        SetCurrentGroup(&m_add, group);
    }

    CBookmarkDialog m_add{nullptr};
    CBookmarkManagerDialog m_manager{nullptr};
};

TEST_F(BookmarkSharingTest, BookmarkAddedMeanwhileSurvivesTheManagersSave) {
    m_manager.LoadBookmarks();
    m_manager.show();
    PrepareBookmark("work", "/d/new.txt");
    m_add.onAccepted();
    ASSERT_TRUE(FileText().contains("/d/new.txt"));

    // The manager still shows its older copy: it renames one bookmark and
    // deletes a group.
    SetCurrentGroup(&m_manager, "work");
    QTreeWidgetItem* row = List()->topLevelItem(0);
    row->setText(0, "renamed");
    m_manager.onRename(row, 0);
    SetCurrentGroup(&m_manager, "doomed");
    m_manager.onDelGroup();
    m_manager.onSave();

    const QString text = NumberedIds(FileText());
    EXPECT_TRUE(text.contains("/d/new.txt"));
    EXPECT_TRUE(text.contains("title=\"renamed\""));
    EXPECT_FALSE(text.contains("doomed"));
    m_manager.LoadBookmarks();
    SetCurrentGroup(&m_manager, "work");
    EXPECT_EQ(RowTexts(List()), QStringList({"new [x]", "renamed"}));
}

TEST_F(BookmarkSharingTest, ManagersEditsSurviveALaterSaveOfTheAddDialog) {
    PrepareBookmark("doomed", "/d/new.txt");
    m_manager.LoadBookmarks();
    SetCurrentGroup(&m_manager, "doomed");
    m_manager.onDelGroup();
    SetCurrentGroup(&m_manager, "work");
    List()->topLevelItem(0)->setSelected(true);
    m_manager.onDelBookmark();
    m_manager.onSave();
    ASSERT_FALSE(FileText().contains("doomed"));

    // Its group is gone from the file: the bookmark goes to the root, not lost.
    m_add.onAccepted();
    EXPECT_EQ(NumberedIds(FileText()),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<bookmarks title=\"Bookmarks\">\n"
              "    <group id=\"#1\" title=\"work\"/>\n"
              "    <bookmark id=\"#2\" title=\"new [x]\">\n"
              "        <pos>5</pos>\n"
              "        <path>/d/new.txt</path>\n"
              "    </bookmark>\n"
              "</bookmarks>\n");
}

// Emptying the root takes what the manager showed, not what was added since.
TEST_F(BookmarkSharingTest, EmptyingTheRootKeepsWhatTheOtherDialogAddedMeanwhile) {
    m_manager.LoadBookmarks();
    PrepareBookmark("Bookmarks", "/d/new.txt");
    m_add.onAccepted();
    SetCurrentGroup(&m_manager, "Bookmarks");
    m_manager.onDelGroup();
    m_manager.onSave();
    const QString text = NumberedIds(FileText());
    EXPECT_FALSE(text.contains("<group"));
    EXPECT_EQ(text.count("<bookmark "), 1);
    EXPECT_TRUE(text.contains("/d/new.txt"));
}

TEST_F(BookmarkSharingTest, IdsMadeByBothDialogsStayUnique) {
    m_manager.LoadBookmarks();
    PrepareBookmark("work", "/d/a.txt");
    m_manager.onAddGroup();
    m_add.onAccepted();
    m_manager.onSave();
    PrepareBookmark("work", "/d/b.txt");
    m_add.onAccepted();
    const QString text = QString::fromUtf8(FileText());
    QStringList ids;
    for (const QString& line : text.split('\n')) {
        const int at = line.indexOf("id=\"");
        if (at >= 0) {
            ids << line.mid(at + 4, line.indexOf('"', at + 4) - at - 4);
        }
    }
    EXPECT_EQ(ids.size(), 6);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size()) << text.toStdString();
}

TEST_F(BookmarkSharingTest, ASaveStartedWhileAnotherRunsLandsAfterIt) {
    m_manager.LoadBookmarks();
    SetCurrentGroup(&m_manager, "doomed");
    m_manager.onDelGroup();
    PrepareBookmark("work", "/d/second.txt");
    // Started from inside the manager's save, while it waits for its write.
    bool started = false;
    QTimer::singleShot(0, [this, &started] {
        started = true;
        m_add.onAccepted();
    });
    m_manager.onSave();
    ASSERT_TRUE(sxtest::WaitUntil([&started] { return started; }));
    const QString text = QString::fromUtf8(FileText());
    EXPECT_FALSE(text.contains("doomed"));
    EXPECT_TRUE(text.contains("/d/second.txt"));
}

}  // namespace
