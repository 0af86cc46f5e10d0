// The history controller over a real history file: a record added is shown in
// "today" and a click previews it again; today's equal record makes way for the
// newer one only once that is stored; a damaged file keeps the history working.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "HistoryTestSetup.h"
#include "MyTrack/HistoryController.h"
#include "MyTrack/QuickHistoryView.h"
#include "Screenshot.h"
#include "TestEnvironment.h"

namespace {

// Drives a CHistoryController over a real SQLite file and checks the tree of its view, the signal
// a click sends and the rows read back through a separate connection. Tests that need older or
// damaged data write it before they build the controller, then call AddRecord or ShowHistory and
// read the date groups. The tests share one history path, so the files are deleted both before and
// after each test. The controller is a local of the test body and is therefore gone before
// TearDown destroys the window it was given.
class HistoryControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        sxtest::UseHistoryLanguage();
        // Rows left by a run that broke off would change the name lists and counts expected below.
        sxtest::RemoveHistoryFiles();
        m_folder = QDir::toNativeSeparators(sxtest::MakeTempDir(QStringLiteral("controller")));
        m_window = std::make_unique<QWidget>();
    }

    void TearDown() override {
        m_window.reset();
        sxtest::RemoveHistoryFiles();
    }

    // The check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a
    // value.
    QString MakeFile(const QString& name) {
        const QString path = m_folder + QDir::separator() + name;
        EXPECT_TRUE(sxtest::WriteFile(path, "text"));
        return path;
    }

    static QStringList Names(QTreeWidgetItem* header) {
        QStringList names;
        for (int k = 0; k < header->childCount(); ++k) {
            names << header->child(k)->text(0);
        }
        return names;
    }

    QString m_folder;
    std::unique_ptr<QWidget> m_window;
};

TEST_F(HistoryControllerTest, AddedRecordShowsInTodayAndAClickPreviewsIt) {
    const QString path = MakeFile(QStringLiteral("report.txt"));
    CHistoryController controller(m_window.get());
    ASSERT_TRUE(controller.AddRecord(QStringLiteral("annual report"), QStringLiteral("report.txt"),
                                     m_folder));
    controller.ShowHistory();
    CQuickHistoryView* view = controller.View();
    ASSERT_TRUE(sxtest::WaitUntil([view] { return view->isVisible(); }));
    QTreeWidgetItem* today = view->GroupItem(TP_TODAY);
    ASSERT_EQ(Names(today), QStringList{QStringLiteral("report.txt")});

    QSignalSpy shown(&controller, &CHistoryController::msgShowFile);
    // visualItemRect gives an invalid rectangle for a child of a collapsed header, so the group
    // must be open before the click position is taken.
    today->setExpanded(true);
    QTreeWidget* tree = view->Tree();
    const QRect rect = tree->visualItemRect(today->child(0));
    ASSERT_TRUE(rect.isValid());
    // Item views take mouse input on their viewport, and rect is already in viewport coordinates.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).toString(), path);
    EXPECT_EQ(shown.at(0).at(1).toString(), QStringLiteral("annual report"));
}

TEST_F(HistoryControllerTest, TodaysEqualRecordMakesWayAndOthersStay) {
    // 172800 seconds back lies before today's midnight at whatever hour the test runs, so this row
    // equals the later ones in everything but its day.
    const qint64 yesterday = QDateTime::currentSecsSinceEpoch() - 2 * 86400;
    sxtest::WriteHistoryRow(QStringLiteral("a"), yesterday, QStringLiteral("x.txt"), m_folder);
    CHistoryController controller(m_window.get());
    ASSERT_TRUE(controller.AddRecord(QStringLiteral("a"), QStringLiteral("x.txt"), m_folder));
    ASSERT_TRUE(controller.AddRecord(QStringLiteral("b"), QStringLiteral("y.txt"), m_folder));
    // Replaces the first "a" of today: the group goes from b, a to a, b. The "A" that follows
    // differs in case, counts as another record and replaces nothing.
    ASSERT_TRUE(controller.AddRecord(QStringLiteral("a"), QStringLiteral("x.txt"), m_folder));
    ASSERT_TRUE(controller.AddRecord(QStringLiteral("A"), QStringLiteral("x.txt"), m_folder));
    QTreeWidgetItem* today = controller.View()->GroupItem(TP_TODAY);
    // Newest first: "A", the second "a", then "b". Had the first "a" stayed, a third x.txt would
    // follow y.txt.
    EXPECT_EQ(Names(today), (QStringList{QStringLiteral("x.txt"), QStringLiteral("x.txt"),
                                         QStringLiteral("y.txt")}));
    // The store holds the older day's record, y, and the two x of today.
    EXPECT_EQ(sxtest::QueryHistoryDb(QStringLiteral("SELECT COUNT(*) FROM history")),
              QStringLiteral("4"));
    // SQLite compares text by case here, so "A" is not counted. The two are the row of the older
    // day and today's second "a".
    EXPECT_EQ(sxtest::QueryHistoryDb(
                  QStringLiteral("SELECT COUNT(*) FROM history WHERE SEARCHWORDS = 'a'")),
              QStringLiteral("2"));
}

// The insert fails (the table is made a view): the older record stays, in the
// window and in the file.
TEST_F(HistoryControllerTest, AFailedInsertKeepsTheOlderRecord) {
    CHistoryController controller(m_window.get());
    ASSERT_TRUE(controller.AddRecord(QStringLiteral("a"), QStringLiteral("x.txt"), m_folder));
    sxtest::QueryHistoryDb(QStringLiteral("ALTER TABLE history RENAME TO kept"));
    // SQLite refuses an INSERT into a view without a trigger, while a SELECT on history still
    // returns the rows of kept. So just the storing step fails.
    sxtest::QueryHistoryDb(QStringLiteral("CREATE VIEW history AS SELECT * FROM kept"));
    EXPECT_FALSE(controller.AddRecord(QStringLiteral("a"), QStringLiteral("x.txt"), m_folder));
    // One name shows both that the older row was not taken out before the insert and that the
    // failed record was not added to the window.
    EXPECT_EQ(Names(controller.View()->GroupItem(TP_TODAY)), QStringList{QStringLiteral("x.txt")});
    EXPECT_EQ(sxtest::QueryHistoryDb(QStringLiteral("SELECT COUNT(*) FROM kept")),
              QStringLiteral("1"));
}

TEST_F(HistoryControllerTest, AFileThatIsNoDatabaseIsSetAsideAndTheHistoryGoesOn) {
    // 4096 bytes of "x" lack the SQLite file header, so the first statement that reads the file
    // fails.
    ASSERT_TRUE(sxtest::WriteFile(sxtest::HistoryDbPath(), QByteArray(4096, 'x')));
    CHistoryController controller(m_window.get());
    ASSERT_TRUE(controller.AddRecord(QStringLiteral("a"), QStringLiteral("x.txt"), m_folder));
    controller.ShowHistory();
    EXPECT_EQ(Names(controller.View()->GroupItem(TP_TODAY)), QStringList{QStringLiteral("x.txt")});
    // The set-aside name starts with history.db, so RemoveHistoryFiles clears it too and earlier
    // runs cannot add to this count. Exactly one match also means that AddRecord and ShowHistory
    // did not each set a file aside.
    const QStringList aside = QDir(QFileInfo(sxtest::HistoryDbPath()).path())
                                  .entryList({QStringLiteral("history.db.broken-*")});
    ASSERT_EQ(aside.size(), 1);
    // The damaged content must survive byte for byte under the new name.
    EXPECT_EQ(sxtest::ReadFile(QFileInfo(sxtest::HistoryDbPath()).path() + QDir::separator() +
                               aside.first()),
              QByteArray(4096, 'x'));
}

TEST_F(HistoryControllerTest, ScreenshotOfThreeDateGroups) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Oldest first, as they were previewed.
    const QString names[] = {QStringLiteral("budget 2026.xlsx"),
                             QStringLiteral("quarterly report.docx"), QStringLiteral("notes.txt"),
                             QStringLiteral("会议纪要.pdf"), QStringLiteral("slides.pptx")};
    // Seconds before now, falling from about three days to half a minute. At midday they put two
    // records in the last seven days, one in yesterday and two in today.
    const qint64 ages[] = {3 * 86400 + 600, 3 * 86400, 86400 + 30, 90, 30};
    for (int k = 0; k < 5; ++k) {
        sxtest::WriteHistoryRow(QStringLiteral("report"), now - ages[k], names[k], m_folder);
    }
    CHistoryController controller(m_window.get());
    controller.ShowHistory();
    CQuickHistoryView* view = controller.View();
    for (int g = 0; g < kTimePeriodCount; ++g) {
        view->GroupItem(g)->setExpanded(true);
    }
    view->Tree()->setCurrentItem(view->GroupItem(TP_TODAY)->child(0));
    int filled = 0;
    for (int g = 0; g < kTimePeriodCount; ++g) {
        filled += view->GroupItem(g)->childCount() > 0 ? 1 : 0;
    }
    // Counts groups with at least one row. The lower bound leaves room for the records to fall
    // differently near midnight.
    EXPECT_GE(filled, 3);
    const QImage shot = sxtest::SaveScreenshot(view, QStringLiteral("libraries"),
                                               QStringLiteral("history-three-groups"));
    EXPECT_FALSE(shot.isNull());
}

}  // namespace
