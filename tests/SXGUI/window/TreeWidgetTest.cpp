// The result list: rows made lazily from pending hits (1000 by the timer, 150 per
// scroll step, every hit once in pending plus taken), the timer's life, archive
// nesting, numeric sorting, clipboard texts, the context menu's offers, fixed
// column-visibility keys and a screenshot of a nested list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "RecordingHost.h"
#include "Screenshot.h"
#include "TableLookup.h"
#include "TestEnvironment.h"
#include "TestLanguagePack.h"
#include "filetypes/Language.h"
#include "settings/SettingAccess.h"
#include "window/TreeWidget.h"

namespace {

using sxtest::TableLookup;

// The fixture runs a CTreeWidget over an in-memory table of files and a host that records what the
// list asks of it. A test registers files in the table, passes their hits to AddRows, and the hits
// stay pending until a timer tick (Generate) or a scroll step turns them into rows and moves them
// to the taken ones. Because the list makes rows in later turns of the event loop, the helpers
// wait on a condition instead of checking at once. ShowSmall needs rows in the list first, and
// ScrollToEndAndWaitFor needs the scroll range that ShowSmall waits for.
class TreeWidgetTest : public ::testing::Test {
protected:
    // Menu and message texts are compared with PackText(id), so the test pack has to be the
    // current language before a list is built. TreeWidgetSelectionTest inherits this function and
    // gtest runs it again for that suite, so CreateInstance must bear a second call in one
    // process.
    static void SetUpTestSuite() {
        const QString folder = sxtest::MakeTempDir(QStringLiteral("language"));
        ASSERT_TRUE(sxtest::WriteTestLanguagePack(folder));
        CLanguage::CreateInstance(nullptr, QStringLiteral("English"), folder);
    }

    void SetUp() override {
        m_list = std::make_unique<CTreeWidget>(nullptr, &m_host);
        auto lookup = std::make_unique<TableLookup>();
        // The plain pointer is taken before the move, which leaves "lookup" empty. The list owns
        // the table from then on, so m_lookup may be used only while the list keeps it.
        m_lookup = lookup.get();
        m_list->SetLookup(std::move(lookup));
    }

    // Plain files 1..n, "/data/folder/file<i>.txt", each with i bytes.
    QList<CSearchHit> AddFiles(int first, int n) {
        QList<CSearchHit> hits;
        // n is a count, not the last id: AddFiles(102, 50) gives ids 102 to 151. This only makes
        // the files known to the table; the caller still has to pass the returned hits to AddRows.
        for (int id = first; id < first + n; ++id) {
            m_lookup->Add(id, {QStringLiteral("/data/folder/file%1.txt").arg(id), id, id});
            hits.append(CSearchHit{id, 1.0, 0});
        }
        return hits;
    }

    // Every hit delivered so far, once, in pending plus taken.
    void ExpectEachHitOnce(int total) {
        QList<CSearchHit> pending;
        QList<CSearchHit> taken;
        m_list->CopyHits(pending, taken);
        QList<qint64> ids;
        for (const CSearchHit& hit : pending + taken) {
            ids << hit.fileId;
        }
        // Sorting makes the check independent of arrival and row order. A lost hit shows in the
        // size, and a doubled one in the values: ids 1, 2, 2 with a total of 3 fail at i = 2,
        // where 3 is expected.
        std::sort(ids.begin(), ids.end());
        ASSERT_EQ(ids.size(), total);
        for (int i = 0; i < total; ++i) {
            ASSERT_EQ(ids[i], i + 1);
        }
        // This holds only for plain files known to the table, where each taken hit gives one
        // top-level row. Nested members or unknown ids would break it, so tests with those don't
        // use this helper.
        EXPECT_EQ(taken.size(), m_list->topLevelItemCount());
    }

    void ShowSmall() {
        // A height of 300 is too small for the rows the callers have made, so a scroll range
        // appears once the layout has run. Called on an empty list, the wait would fail.
        m_list->resize(600, 300);
        m_list->show();
        ASSERT_TRUE(sxtest::WaitUntil([this] {
            QApplication::processEvents();
            return m_list->verticalScrollBar()->maximum() > 0;
        }));
    }

    // A tick of the generation timer, with the rest of its rows made in later turns
    // of the event loop.
    void Generate() {
        // The tick is called directly, so the test need not wait for the timer's interval. Waiting
        // on IsGenerating instead of a row count also suits hits that nest or get no row.
        m_list->onGenItems();
        ASSERT_TRUE(sxtest::WaitUntil([this] {
            QApplication::processEvents();
            return !m_list->IsGenerating();
        }));
    }

    // Scrolls to the end and waits for the rows the queued scroll step makes.
    void ScrollToEndAndWaitFor(int rows) {
        QScrollBar* bar = m_list->verticalScrollBar();
        // The bar signals only a changed value, so it must not already stand at its end. New rows
        // raise the maximum, which is why one call can follow another, from 1000 rows to 1150 and
        // then to 1300.
        bar->setValue(bar->maximum());
        EXPECT_TRUE(sxtest::WaitUntil([&] { return m_list->topLevelItemCount() == rows; }))
            << m_list->topLevelItemCount();
    }

    QTreeWidgetItem* Row(const QString& name) {
        // The recursive match also finds rows nested in archives. With equal names the first match
        // wins, and a name without a row gives null.
        const auto found = m_list->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // Declared before m_list and so destroyed after it: the list is given this object's address
    // and must not outlive it.
    sxtest::RecordingHost m_host;
    TableLookup* m_lookup = nullptr;
    std::unique_ptr<CTreeWidget> m_list;
};

TEST_F(TreeWidgetTest, FiveThousandHitsGiveAThousandRowsThenOneHundredFiftyPerScrollStep) {
    m_list->AddRows(AddFiles(1, 5000));
    Generate();
    EXPECT_EQ(m_list->topLevelItemCount(), 1000);
    ExpectEachHitOnce(5000);
    // A second tick must add nothing, since the list already holds the 1000 rows the timer may
    // make; from here on only scrolling brings more.
    Generate();
    EXPECT_EQ(m_list->topLevelItemCount(), 1000);
    EXPECT_FALSE(m_list->IsGenTimerActive());  // the timer's work is done at 1000

    ShowSmall();
    m_list->onSliderChanged(0);  // at the top: far from the end
    EXPECT_EQ(m_list->topLevelItemCount(), 1000);
    ScrollToEndAndWaitFor(1150);
    ExpectEachHitOnce(5000);
    ScrollToEndAndWaitFor(1300);
    ExpectEachHitOnce(5000);

    QList<CSearchHit> rest;
    // 5000 hits less the 1300 that became rows leave 3700, and the first of them is id 1301.
    EXPECT_EQ(m_list->TakeRows(rest), 3700);
    EXPECT_EQ(rest.first().fileId, 1301);  // pending hits keep their order

    m_list->ClearResults();
    EXPECT_EQ(m_list->topLevelItemCount(), 0);
    // The timer had stopped at 1000 rows; clearing starts it again, so that the next search gets
    // its rows.
    EXPECT_TRUE(m_list->IsGenTimerActive());
    ExpectEachHitOnce(0);
}

// Rows of a slow index are made a slice at a time: the events queued meanwhile run
// before the list holds its 1000 rows.
TEST_F(TreeWidgetTest, SlowRowsLeaveTheEventLoopRunningBetweenSlices) {
    m_list->AddRows(AddFiles(1, 1000));
    m_lookup->SetPathDelayMs(1);
    // The value -1 would mean that the queued call never ran. A count above 0 shows that it ran
    // after the first slice, and one below 1000 that it did not have to wait for the last.
    int rowsWhenEventsRan = -1;
    QTimer::singleShot(0, m_list.get(), [&] { rowsWhenEventsRan = m_list->topLevelItemCount(); });
    Generate();
    EXPECT_EQ(m_list->topLevelItemCount(), 1000);
    EXPECT_GT(rowsWhenEventsRan, 0);
    EXPECT_LT(rowsWhenEventsRan, 1000);
    ExpectEachHitOnce(1000);
}

TEST_F(TreeWidgetTest, WithoutScrollRangeScrollingMakesNoRows) {
    m_list->AddRows(AddFiles(1, 10));
    // With a range of 0 the position 0 is the top and the end at once; it must not count as having
    // reached the end, or rows would be made here.
    ASSERT_EQ(m_list->verticalScrollBar()->maximum(), 0);
    m_list->onSliderChanged(0);
    EXPECT_EQ(m_list->topLevelItemCount(), 0);
}

// After a scroll step the timer goes on making rows that arrive later, until the
// list holds 1000 rows or the search has ended with nothing pending.
TEST_F(TreeWidgetTest, TimerRunsOnAfterAScrollStepUntilTheSearchEnds) {
    m_list->AddRows(AddFiles(1, 100));
    Generate();
    ShowSmall();
    m_list->AddRows(AddFiles(101, 1));
    // The step takes the single pending hit, 100 + 1 = 101 rows, and leaves nothing pending. The
    // timer must still stay active, because the search has not ended and the list is below 1000
    // rows.
    ScrollToEndAndWaitFor(101);
    EXPECT_TRUE(m_list->IsGenTimerActive());

    m_list->AddRows(AddFiles(102, 50));
    EXPECT_TRUE(sxtest::WaitUntil([this] { return m_list->topLevelItemCount() == 151; }));
    // At 151 rows the limit of 1000 is not reached, so only the end of the search can stop the
    // timer.
    m_list->SetStatus(0);
    EXPECT_TRUE(sxtest::WaitUntil([this] { return !m_list->IsGenTimerActive(); }));
    ExpectEachHitOnce(151);
}

TEST_F(TreeWidgetTest, ArchiveMembersNestUnderTheirArchive) {
    const QString zip = QStringLiteral("/data/a/report.zip");
    m_lookup->Add(10, {zip, 100, 4096});
    m_lookup->Add(11, {QStringLiteral("inner.docx"), 100, 10, 10, zip});
    m_lookup->Add(12, {QStringLiteral("nested.zip"), 100, 20, 10, zip});
    m_lookup->Add(13, {QStringLiteral("deep.txt"), 100, 30, 12, zip + "/nested.zip"});
    m_lookup->Add(20, {QStringLiteral("/data/b/plain.txt"), 100, 5});
    // The order is chosen to strain the nesting. Member 11 arrives before its archive 10, whose
    // row must then be reused and not doubled; 13 needs a row for nested.zip (12), which is no hit
    // itself; 99 is not in the table and gets no row.
    m_list->AddRows({{11, 2.0, 0}, {13, 5.0, 0}, {10, 1.0, 0}, {20, 3.0, 0}, {99, 9.0, 0}});
    Generate();

    ASSERT_EQ(m_list->topLevelItemCount(), 2);  // the archive and the plain file
    QTreeWidgetItem* archive = m_list->topLevelItem(0);
    EXPECT_EQ(archive->text(CTreeWidget::ColName), "report.zip");
    EXPECT_EQ(archive->text(CTreeWidget::ColFolder), "/data/a");
    ASSERT_EQ(archive->childCount(), 2);
    EXPECT_EQ(archive->child(0)->text(CTreeWidget::ColName), "inner.docx");
    EXPECT_EQ(archive->child(0)->text(CTreeWidget::ColFolder), zip);
    QTreeWidgetItem* nested = archive->child(1);
    ASSERT_EQ(nested->childCount(), 1);
    EXPECT_EQ(nested->child(0)->text(CTreeWidget::ColFolder), zip + "/nested.zip");
    EXPECT_TRUE(archive->isExpanded());
    // The archive's row carries the best score found in it: the largest of its own 1.0, 2.0 from
    // inner.docx and 5.0 from deep.txt.
    EXPECT_EQ(archive->data(CTreeWidget::ColScore, CTreeWidget::RoleSortKey).toDouble(), 5.0);
    EXPECT_EQ(archive->data(CTreeWidget::ColName, CTreeWidget::RoleFileId).toLongLong(), 10);
    EXPECT_GT(m_list->indentation(), 0);
    EXPECT_EQ(Row("report.zip"), archive);

    m_list->ClearResults();
    EXPECT_EQ(m_list->topLevelItemCount(), 0);
    EXPECT_EQ(m_list->indentation(), 0);
}

TEST_F(TreeWidgetTest, SizeAndScoreSortByValueNotText) {
    m_lookup->Add(1, {QStringLiteral("/d/small.txt"), 1, 900});    // "0.88 KB"
    m_lookup->Add(2, {QStringLiteral("/d/middle.txt"), 1, 2048});  // "2.00 KB"
    m_lookup->Add(3, {QStringLiteral("/d/large.txt"), 1, 10240});  // "10.00 KB"
    // Compared as text, "10.00 KB" would come before "2.00 KB", and a score of 2 would beat 10. By
    // value the sizes run 900, 2048, 10240 and the scores 10.0, 2.0, 0.5.
    m_list->AddRows({{3, 0.5, 0}, {1, 10.0, 0}, {2, 2.0, 0}});
    Generate();
    auto names = [this] {
        QStringList out;
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            out << m_list->topLevelItem(i)->text(CTreeWidget::ColName);
        }
        return out;
    };
    EXPECT_EQ(names(), QStringList({"large.txt", "small.txt", "middle.txt"}));  // arrival
    m_list->setSortingEnabled(true);
    EXPECT_EQ(names(), QStringList({"small.txt", "middle.txt", "large.txt"}));  // by score
    m_list->sortByColumn(CTreeWidget::ColSize, Qt::AscendingOrder);
    EXPECT_EQ(names(), QStringList({"small.txt", "middle.txt", "large.txt"}));
    // Score order and ascending size order are the same for these three files, so it is the
    // descending sort that proves the size column is used. It also leaves a reversed list for
    // SortByScore to put right.
    m_list->sortByColumn(CTreeWidget::ColSize, Qt::DescendingOrder);
    EXPECT_EQ(names(), QStringList({"large.txt", "middle.txt", "small.txt"}));
    m_list->SortByScore();
    EXPECT_EQ(names(), QStringList({"small.txt", "middle.txt", "large.txt"}));
}

// Adds twelve plain rows to the base fixture, enough for the test that selects ten, and helpers to
// select the first n rows and to find a menu entry by its translated text. The base SetUp has to
// run first, since it makes the list and its table.
class TreeWidgetSelectionTest : public TreeWidgetTest {
protected:
    void SetUp() override {
        TreeWidgetTest::SetUp();
        m_list->AddRows(AddFiles(1, 12));
        Generate();
    }
    void Select(int n) {
        m_list->clearSelection();
        for (int i = 0; i < n; ++i) {
            m_list->topLevelItem(i)->setSelected(true);
        }
    }
    QAction* ActionNamed(QMenu* menu, int textId) {
        for (QAction* action : menu->actions()) {
            if (action->text() == sxtest::PackText(textId)) {
                return action;
            }
        }
        // Null is a valid answer: the filter test uses it to tell that an entry is not offered.
        return nullptr;
    }
};

TEST_F(TreeWidgetSelectionTest, ClipboardTextsEndEveryLineWithALineFeed) {
    Select(3);
    struct Case {
        int textId;
        const char* expected;
    };
    const Case kCases[] = {
        {1304, "file1.txt\nfile2.txt\nfile3.txt\n"},
        {1305, "/data/folder\n/data/folder\n/data/folder\n"},
        {1306, "/data/folder/file1.txt\n/data/folder/file2.txt\n/data/folder/file3.txt\n"},
    };
    for (const Case& c : kCases) {
        // The caller owns the returned menu, hence the unique_ptr; a fresh one is built for each
        // entry.
        std::unique_ptr<QMenu> menu(m_list->BuildContextMenu(CTreeWidget::ColName));
        ASSERT_TRUE(menu);
        QAction* action = ActionNamed(menu.get(), c.textId);
        ASSERT_TRUE(action) << c.textId;
        action->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(c.expected)) << c.textId;
    }
}

TEST_F(TreeWidgetSelectionTest, FilesGoToTheClipboardForCopyAndCutAndOnTheCopyKey) {
    Select(2);
    const QStringList paths = {"/data/folder/file1.txt", "/data/folder/file2.txt"};
    m_list->onCtrlX();
    EXPECT_EQ(m_host.m_clipboard, paths);
    EXPECT_TRUE(m_host.m_cut);

    m_host.m_clipboard.clear();
    // The list acts on the release of the key, and the copy is queued, so the host's clipboard is
    // still empty when sendEvent returns. The cut flag left true by onCtrlX must be false again
    // afterwards.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QApplication::sendEvent(m_list.get(), &release);
    EXPECT_TRUE(m_host.m_clipboard.isEmpty());  // only once control is back in the loop
    EXPECT_TRUE(sxtest::WaitUntil([this] { return !m_host.m_clipboard.isEmpty(); }));
    EXPECT_EQ(m_host.m_clipboard, paths);
    EXPECT_FALSE(m_host.m_cut);
}

TEST_F(TreeWidgetSelectionTest, MenuOffersFilterOnlyForOneRowInTheFolderColumn) {
    struct Case {
        int rows;
        int column;
        bool filter;
    };
    // The second and third cases each change one thing in the first, the number of rows or the
    // column, so each condition is seen to matter by itself.
    const Case kCases[] = {{1, CTreeWidget::ColFolder, true},
                           {2, CTreeWidget::ColFolder, false},
                           {1, CTreeWidget::ColName, false}};
    for (const Case& c : kCases) {
        Select(c.rows);
        std::unique_ptr<QMenu> menu(m_list->BuildContextMenu(c.column));
        ASSERT_TRUE(menu);
        EXPECT_EQ(ActionNamed(menu.get(), 1471) != nullptr, c.filter) << c.rows << " " << c.column;
        // The host's own actions are put into the menu, with m_cut1 at the end. They belong to the
        // host and have to survive each menu deleted in this loop.
        EXPECT_TRUE(menu->actions().contains(&m_host.m_location));
        EXPECT_EQ(menu->actions().last(), &m_host.m_cut1);
    }
    Select(0);
    EXPECT_EQ(m_list->BuildContextMenu(CTreeWidget::ColName), nullptr);
}

TEST_F(TreeWidgetSelectionTest, NoMenuForARemoteLibrarysRows) {
    m_lookup->Add(100, {QStringLiteral("/remote/doc.txt"), 1, 1});
    m_lookup->SetRemote(7);
    // The hit's last value, 7, matches the library marked as remote above; the other hits carry 0,
    // and their rows do get a menu.
    m_list->AddRows({{100, 1.0, 7}});
    Generate();
    m_list->clearSelection();
    Row("doc.txt")->setSelected(true);
    EXPECT_EQ(m_list->BuildContextMenu(CTreeWidget::ColName), nullptr);
}

// Nine rows open at once; ten ask first: Escape opens nothing, the first button
// opens them all.
TEST_F(TreeWidgetSelectionTest, OpeningMoreThanNineRowsAsksFirst) {
    Select(9);
    std::unique_ptr<QMenu> menu(m_list->BuildContextMenu(CTreeWidget::ColName));
    ActionNamed(menu.get(), 1303)->trigger();
    EXPECT_EQ(m_host.Opened().size(), 9);

    Select(10);
    menu.reset(m_list->BuildContextMenu(CTreeWidget::ColName));
    QStringList asked;
    bool goOn = false;
    QTimer answer;
    // trigger() does not return while the question is open, so a timer running inside the box's
    // own event loop has to answer it. Ticks without an open box do nothing.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        asked << box->windowTitle() + "|" + box->text();
        if (goOn) {
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == sxtest::PackText(1069)) {
                    button->click();
                }
            }
            return;
        }
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
    });
    answer.start(10);
    ActionNamed(menu.get(), 1303)->trigger();
    EXPECT_EQ(asked, QStringList{sxtest::PackText(1049) + "|" + sxtest::PackText(1050)});
    EXPECT_EQ(m_host.Opened().size(), 9);

    goOn = true;
    ActionNamed(menu.get(), 1303)->trigger();
    EXPECT_EQ(asked.size(), 2);
    // 9 from the first round, none after Escape and 10 after the button make 19. The two entries
    // in "asked" show one question per attempt.
    EXPECT_EQ(m_host.Opened().size(), 19);
}

TEST_F(TreeWidgetSelectionTest, DoubleClickOpensOrShowsAnExistingFolderPath) {
    QTreeWidgetItem* row = m_list->topLevelItem(0);
    m_list->onItemDoubleClicked(row, CTreeWidget::ColName);
    EXPECT_TRUE(sxtest::WaitUntil([this] { return m_host.Opened().size() == 1; }));
    EXPECT_EQ(m_host.Opened().first(), "/data/folder/file1.txt");

    m_list->onItemDoubleClicked(row, CTreeWidget::ColFolder);  // no such file here
    EXPECT_TRUE(m_host.m_shown.isEmpty());
    const QString folder = sxtest::MakeTempDir(QStringLiteral("shown"));
    ASSERT_TRUE(sxtest::WriteFile(folder + "/file1.txt", "x"));
    // The path to show is built from the row's own cells, folder plus name, not from the table,
    // which still says "/data/folder". Changing the cell is therefore enough to point the row at a
    // file that exists.
    row->setText(CTreeWidget::ColFolder, folder);
    m_list->onItemDoubleClicked(row, CTreeWidget::ColFolder);
    EXPECT_EQ(m_host.m_shown, QStringList{folder + "/file1.txt"});
}

// The visibility keys do not depend on the language: a key named after a
// translated title changes nothing.
TEST_F(TreeWidgetTest, ColumnVisibilityUsesFixedKeys) {
    InitSettings();
    for (int column = CTreeWidget::ColTime; column <= CTreeWidget::ColSize; ++column) {
        ASSERT_TRUE(SetSettingValue(CTreeWidget::ColumnSettingName(column), "1"));
    }
    ASSERT_TRUE(SetSettingValue(CTreeWidget::ColumnSettingName(CTreeWidget::ColSize), "0"));
    // This key is a translated text, not a fixed name; were it read, the "0" could hide a column
    // that the loop above switched on.
    ASSERT_TRUE(SetSettingValue(sxtest::PackText(1006), "0"));
    m_list->LoadColumnVisibility();
    EXPECT_FALSE(m_list->isColumnHidden(CTreeWidget::ColTime));
    EXPECT_TRUE(m_list->isColumnHidden(CTreeWidget::ColSize));
    EXPECT_TRUE(m_list->isColumnHidden(CTreeWidget::ColScore));
    // The name column has no setting, shown by an empty key, so it can't be switched off this way.
    EXPECT_EQ(CTreeWidget::ColumnSettingName(CTreeWidget::ColName), QString());
    ASSERT_TRUE(SetSettingValue(CTreeWidget::ColumnSettingName(CTreeWidget::ColSize), "1"));
    m_list->LoadColumnVisibility();
    EXPECT_FALSE(m_list->isColumnHidden(CTreeWidget::ColSize));
    ReleaseSettings();
}

TEST_F(TreeWidgetTest, ScreenshotOfANestedList) {
    const QString zip = QStringLiteral("/home/user/Documents/reports-2024.zip");
    m_lookup->Add(1, {zip, 1718000000, 1234567});
    m_lookup->Add(2, {QStringLiteral("q1.docx"), 1712000000, 48213, 1, zip});
    m_lookup->Add(3, {QStringLiteral("q2.pdf"), 1716000000, 312400, 1, zip});
    m_lookup->Add(4, {QStringLiteral("/home/user/Documents/notes.txt"), 1719000000, 812});
    m_lookup->Add(5, {QStringLiteral("/home/user/Pictures/scan.png"), 1700000000, 2400000});
    // The archive (id 1) is not among the hits; its row comes from its members 2 and 3 and takes
    // the better score, 3.5.
    m_list->AddRows({{2, 3.5, 0}, {3, 2.0, 0}, {4, 1.5, 0}, {5, 0.7, 0}});
    Generate();
    m_list->setSortingEnabled(true);
    m_list->resize(1000, 160);
    const QImage shot = sxtest::SaveScreenshot(m_list.get(), "sxwindow_tests", "result-list");
    EXPECT_FALSE(shot.isNull());
}

}  // namespace
