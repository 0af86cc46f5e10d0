// The library menu of the main window: its two bookmark entries, Ctrl+B on the
// welcome tab (a warning, no dialog), Ctrl+B on an open file (the add dialog with
// the selection or the cursor position as pattern, saved with that position), and
// Ctrl+Shift+B with a double-clicked bookmark opening its file in the preview at
// the stored position while the manager stays open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <memory>

#include "ModalDriver.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"
#include "WindowTestSetup.h"
#include "bookmark/BookmarkDialog.h"
#include "bookmark/BookmarkFile.h"
#include "bookmark/BookmarkManagerDialog.h"
#include "client/LocalServiceNames.h"
#include "preview/FileViewerMgr.h"
#include "preview/TextSource.h"
#include "window/SXGUI.h"

namespace {

using sxtest::WaitUntil;

// Every file reads as the same lines.
class FixedText : public ITextSource {
public:
    bool GetFileText(qint64, QString& text, uint) override {
        // The positions used below count from this text. The first line has 19 characters and a
        // line break, so the second starts at 20; "needle" is 21 further on, at 41, and ends at
        // 47.
        text = QStringLiteral("first line of words\nsecond line with the needle\nthird line\n");
        return true;
    }
    // No file counts as a member of an archive, so the dialogs deal with plain paths only.
    bool IsInContainer(qint64, uint) override { return false; }
    QString RootContainerPath(qint64) override { return QString(); }
};

class BookmarkMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sxtest::UseTestLanguagePack());
        // Files left by an earlier test would otherwise be found by this one, such as a bookmark
        // that a later check takes for its own.
        QFile::remove(GuiSocketPath());
        QFile::remove(BookmarkFilePath());
        m_folder = sxtest::MakeTempDir(QStringLiteral("bookmarked"));
        // The files have to exist on disk, but what they hold does not matter: the preview gets
        // its text from FixedText.
        for (const char* name : {"notes.txt", "plan.txt"}) {
            ASSERT_TRUE(sxtest::WriteFile(m_folder + "/" + name, "text"));
        }
        m_window = std::make_unique<CSXGUI>(false);
        m_window->Init();
        // Set before any file is opened, so that every preview in these tests has the known text
        // and its positions.
        Preview()->SetTextSource(std::make_shared<FixedText>());
        m_window->show();
        Activate();
    }

    // Shortcuts reach the active window only; a closed dialog may leave none active.
    void Activate() {
        // Asking for activation is not enough, as it takes effect through events. The wait below
        // keeps processing them until the window reports itself active. A failed assertion here
        // leaves only this helper, not the test that called it.
        QApplication::setActiveWindow(m_window.get());
        ASSERT_TRUE(WaitUntil([this] {
            QApplication::processEvents();
            return m_window->isActiveWindow();
        }));
    }

    CFileViewerMgr* Preview() { return m_window->findChild<CFileViewerMgr*>(); }
    QString Path(const char* name) const { return m_folder + "/" + name; }

    void OpenInPreview(const char* name) {
        // The id is a hash of the name, so the same name gives the same id each time it is opened.
        Preview()->OpenFile(qHash(QString(name)), Path(name), QString(), 0, false, 0);
        ASSERT_EQ(Preview()->GetViewerInfo().file, Path(name));
    }

    QString m_folder;
    std::unique_ptr<CSXGUI> m_window;
};

TEST_F(BookmarkMenuTest, LibraryMenuHoldsTheBookmarkEntriesThenTheLibraryManager) {
    auto* menu = m_window->findChild<QMenu*>("menuLibrary");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "⟦1372⟧");
    // The table follows the order of the menu, since the loop below compares entry i with action
    // i.
    const struct {
        const char* name;
        const char* text;
        const char* keys;
    } kEntries[] = {{"actAddBookmark", "⟦1374⟧", "Ctrl+B"},
                    {"actBookmarkMgr", "⟦1375⟧", "Ctrl+Shift+B"}};
    // Two bookmark entries, a separator and the library manager make four; the separator counts as
    // an action too.
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_TRUE(menu->actions()[2]->isSeparator());
    EXPECT_EQ(menu->actions()[3]->objectName(), "actLibraryMgr");
    EXPECT_EQ(menu->actions()[3]->text(), "⟦1484⟧");
    for (int i = 0; i < 2; ++i) {
        QAction* action = menu->actions()[i];
        EXPECT_EQ(action->objectName(), kEntries[i].name);
        EXPECT_EQ(action->text(), kEntries[i].text);
        EXPECT_EQ(action->statusTip(), kEntries[i].text);
        EXPECT_EQ(action->shortcut(), QKeySequence(kEntries[i].keys));
        EXPECT_FALSE(action->icon().isNull());
    }
    // The toolbar holds the very same action object as the menu, so its text, icon and state
    // cannot drift apart.
    EXPECT_TRUE(m_window->findChild<QToolBar*>("Toolbar")->actions().contains(menu->actions()[0]));
}

TEST_F(BookmarkMenuTest, TheLibraryManagerEntryOpensTheLibraryManager) {
    // The driver must exist before the trigger, because a modal dialog blocks trigger() until
    // something answers it.
    sxtest::ModalDriver driver;
    m_window->findChild<QAction*>("actLibraryMgr")->trigger();
    ASSERT_EQ(driver.Records().size(), 1);
    EXPECT_EQ(driver.Records()[0].className, "CLibraryManagerDialog");
}

TEST_F(BookmarkMenuTest, CtrlBOnTheWelcomeTabWarnsAndOpensNoDialog) {
    sxtest::ModalDriver driver;
    // SetUp opens no file, so the window still shows the welcome tab here.
    QTest::keyClick(m_window.get(), Qt::Key_B, Qt::ControlModifier);
    ASSERT_EQ(driver.Records().size(), 1);
    EXPECT_EQ(driver.Records()[0].className, "QMessageBox");
    EXPECT_EQ(driver.Records()[0].textIds, QStringList({"1212", "1373"}));
    EXPECT_EQ(m_window->findChild<CBookmarkDialog*>(), nullptr);
}

// The add dialog is filled from the preview and its OK saves the cursor position.
TEST_F(BookmarkMenuTest, CtrlBProposesTheSelectionOrTheCursorPosition) {
    // "needle" starts at 41; a selection leaves the cursor at its end.
    const struct {
        bool select;
        const char* title;
        const char* pos;
    } kCases[] = {{true, "notes [needle]", "<pos>47</pos>"},
                  {false, "notes [41]", "<pos>41</pos>"}};
    for (const auto& c : kCases) {
        // Each round starts without a bookmark file, so the checks at its end cannot be met by the
        // bookmark of the round before.
        QFile::remove(BookmarkFilePath());
        OpenInPreview("notes.txt");
        // The dialog of the previous round may have left no window active, and then the shortcut
        // would go nowhere.
        Activate();
        Preview()->SetCursorPosition(41);
        if (c.select) {
            auto* text = Preview()->currentWidget()->findChild<QPlainTextEdit*>();
            QTextCursor cursor = text->textCursor();
            // The anchor stays at 41 and the cursor moves to the end of "needle", 41 + 6 = 47.
            // That is why the row with a selection expects 47 as the saved position and the other
            // row 41.
            cursor.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
            text->setTextCursor(cursor);
        }
        QString title;
        QString path;
        // The driver belongs to one round, so one record is expected each time. It reads the
        // fields while the dialog is still open, before the call that accepts it.
        sxtest::ModalDriver driver([&](QWidget* box) {
            title = box->findChild<QLineEdit*>("m_editTitle")->text();
            path = box->findChild<QLineEdit*>("m_editPath")->text();
            // Calls the slot by name through the meta-object, so the test does not need access to
            // it. Renaming the slot breaks this at run time, not when compiling.
            QMetaObject::invokeMethod(box, "onAccepted");
        });
        QTest::keyClick(m_window.get(), Qt::Key_B, Qt::ControlModifier);
        ASSERT_EQ(driver.Records().size(), 1);
        EXPECT_EQ(driver.Records()[0].className, "CBookmarkDialog");
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(path, Path("notes.txt"));
        const QByteArray file = sxtest::ReadFile(BookmarkFilePath());
        EXPECT_TRUE(file.contains(c.pos)) << file.constData();
        EXPECT_TRUE(file.contains(QString("title=\"%1\"").arg(c.title).toUtf8()));
    }
}

TEST_F(BookmarkMenuTest, CtrlShiftBOpensTheManagerWhoseBookmarksOpenAtTheirPosition) {
    // Written before the manager is opened, so its list has exactly this bookmark. Position 25
    // lies in the second line of the fixed text, which starts at 20.
    ASSERT_TRUE(sxtest::WriteFile(
        BookmarkFilePath(), QString("<bookmarks title=\"all\"><bookmark id=\"1\" title=\"plan "
                                    "bookmark\"><pos>25</pos><path>%1</path></bookmark>"
                                    "</bookmarks>")
                                .arg(Path("plan.txt"))
                                .toUtf8()));
    OpenInPreview("notes.txt");
    // No modal box is expected in this test. The driver is here to answer one if it appears and to
    // prove at the end that none did.
    sxtest::ModalDriver driver;
    QTest::keyClick(m_window.get(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    auto* manager = m_window->findChild<CBookmarkManagerDialog*>();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->isVisible());
    // The manager is not modal, so keyClick returns while it is open and the test can go on
    // working with both windows.
    EXPECT_FALSE(manager->isModal());
    auto* list = manager->findChild<QTreeWidget*>("m_treeBookmark");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // The signal is emitted directly, which leaves out mouse positions and double-click timing.
    emit list->itemDoubleClicked(list->topLevelItem(0), 0);
    const CFileViewerMgr::ViewerInfo info = Preview()->GetViewerInfo();
    EXPECT_EQ(info.file, Path("plan.txt"));
    EXPECT_EQ(info.searchType, 0);
    EXPECT_EQ(Preview()->GetCursorPosition(), 25);
    EXPECT_TRUE(manager->isVisible());
    // Opened again: the same manager, and one double click still opens once (in a tab
    // of its own: a single viewer would take the current tab away first).
    Preview()->SetSingleViewer(false);
    // The manager is a window of its own and may have become the active one, so the main window is
    // activated again for the shortcut.
    Activate();
    QTest::keyClick(m_window.get(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_window->findChildren<CBookmarkManagerDialog*>().size(), 1);
    int opened = 0;
    QObject::connect(Preview(), &QTabWidget::currentChanged, [&opened] { ++opened; });
    OpenInPreview("notes.txt");
    // Opening notes.txt may itself change the current tab, so the count starts again just before
    // the double click that is measured.
    opened = 0;
    emit list->itemDoubleClicked(list->topLevelItem(0), 0);
    // Counts the change of tab from notes.txt to plan.txt.
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(driver.Records().isEmpty());
}

}  // namespace
