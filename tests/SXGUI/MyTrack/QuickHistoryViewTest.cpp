// The quick-history window driven offscreen: empty groups, the paging sequence of
// 100 records, the filter over 250 pending records, deleting and clearing, rows
// whose file is gone, and the reset on close.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "HistoryTestSetup.h"
#include "ModalDriver.h"
#include "MyTrack/CustomItem.h"
#include "MyTrack/CustomTopItem.h"
#include "MyTrack/QuickHistoryView.h"
#include "TestEnvironment.h"
#include "TestLanguagePack.h"
#include "UrlCapture.h"

namespace {

// Feeds a CQuickHistoryView with made-up rows and operates it through its own widgets: More
// buttons, the search field, row and header buttons, the context menu and mouse events. Results
// are read from the tree's children and their hidden flags, and from signal spies. No database
// takes part: a deletion counts as sent once delDBHistory is emitted. Rows arrive oldest first and
// are shown newest first, so a test with n records of today finds ID i at position n - i. Up to 50
// rows of a group enter the tree at first, and the rest wait as pending.
class QuickHistoryViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        sxtest::UseHistoryLanguage();
        m_view = std::make_unique<CQuickHistoryView>(nullptr);
        m_folder = QDir::toNativeSeparators(sxtest::MakeTempDir(QStringLiteral("view")));
    }

    // count records of today, IDs 1..count, the newest last; name(id) names them.
    void AddToday(int count, const std::function<QString(int)>& name) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        HistoryRows rows;
        for (int id = 1; id <= count; ++id) {
            // The times end at now: with 100 records, ID 1 is 99 seconds old and ID 100 is new.
            // IDs and times rise together, so the order in the tree can be told from the ID.
            rows.append({QString::number(id), QStringLiteral("words"),
                         QString::number(now - count + id), name(id), m_folder});
        }
        m_view->AddRows(rows);
    }

    QTreeWidgetItem* Today() const { return m_view->GroupItem(TP_TODAY); }

    // More rows are ordinary children of a header and are known by this mark in their data, so
    // positions and child counts include them.
    static bool IsMore(QTreeWidgetItem* item) {
        return item->data(0, Qt::UserRole).toString() == QLatin1String("MoreBtn");
    }

    // The positions of the visible children of header, More rows included.
    static QList<int> Visible(QTreeWidgetItem* header) {
        QList<int> shown;
        for (int k = 0; k < header->childCount(); ++k) {
            if (!header->child(k)->isHidden()) {
                shown << k;
            }
        }
        return shown;
    }

    // Both ends are included: Range(0, 30) has 31 values.
    static QList<int> Range(int from, int to) {
        QList<int> values;
        for (int k = from; k <= to; ++k) {
            values << k;
        }
        return values;
    }

    void ClickMore(QTreeWidgetItem* header) {
        // Searches from the end because during filtering a group can hold two More rows, the
        // hidden one of the paging and the filter's own behind it. The later one is the one to
        // click.
        for (int k = header->childCount() - 1; k >= 0; --k) {
            if (IsMore(header->child(k))) {
                auto* button =
                    qobject_cast<QToolButton*>(m_view->Tree()->itemWidget(header->child(k), 0));
                ASSERT_NE(button, nullptr);
                button->click();
                // Leaves at once, since the click may have removed or replaced the children this
                // loop walks over.
                return;
            }
        }
        FAIL() << "no More row";
    }

    CCustomItem* RowWidget(QTreeWidgetItem* item) const {
        return qobject_cast<CCustomItem*>(m_view->Tree()->itemWidget(item, 1));
    }

    QList<int> IdsOf(QTreeWidgetItem* header) const {
        QList<int> ids;
        for (int k = 0; k < header->childCount(); ++k) {
            // A More row has its button in column 0 and no CCustomItem in column 1, so it is
            // skipped. Hidden rows are counted, pending ones are not.
            if (CCustomItem* row = RowWidget(header->child(k))) {
                ids << row->Id();
            }
        }
        return ids;
    }

    std::unique_ptr<CQuickHistoryView> m_view;
    QString m_folder;
};

QString PlainName(int id) {
    return QStringLiteral("file-%1.txt").arg(id);
}

TEST_F(QuickHistoryViewTest, AnEmptyHistoryShowsFiveEmptyHeaders) {
    HistoryRows none;
    m_view->AddRows(none);
    ASSERT_EQ(m_view->Tree()->topLevelItemCount(), 5);
    for (int g = 0; g < 5; ++g) {
        QTreeWidgetItem* header = m_view->GroupItem(g);
        // Group g takes title text 1439 + g, and an empty group has text 1458 added behind it.
        EXPECT_EQ(header->text(0), sxtest::PackText(1439 + g) + sxtest::PackText(1458));
        auto* top = qobject_cast<CCustomTopItem*>(m_view->Tree()->itemWidget(header, 1));
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(top->IsEmpty());
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(top, &enter);
        // The pointer is over the header, yet with nothing to clear the button stays hidden.
        EXPECT_FALSE(top->IsButtonShown());
        EXPECT_FALSE(header->isExpanded());
    }
}

TEST_F(QuickHistoryViewTest, HundredRecordsPageIn31Then21ThenTheRest) {
    AddToday(100, PlainName);
    QTreeWidgetItem* today = Today();
    EXPECT_EQ(today->text(0), sxtest::PackText(1439));
    // 50 rows and one More row. The 50 other records are still pending and have no tree item.
    ASSERT_EQ(today->childCount(), 51);
    EXPECT_EQ(today->child(0)->text(0), PlainName(100));
    EXPECT_TRUE(IsMore(today->child(50)));
    // 31 rows are visible, the 19 at positions 31 to 49 are loaded but hidden, and the More row
    // stands at 50.
    EXPECT_EQ(Visible(today), Range(0, 30) << 50);

    ClickMore(today);
    ASSERT_EQ(today->childCount(), 101);
    EXPECT_TRUE(IsMore(today->child(100)));
    EXPECT_EQ(today->child(99)->text(0), PlainName(1));
    // The click loads the pending 50 and shows 21 more rows: 31 + 21 = 52, positions 0 to 51. The
    // More row moves to the new end.
    EXPECT_EQ(Visible(today), Range(0, 51) << 100);

    ClickMore(today);
    // With nothing left to show, the More row is removed, hence 100 children and not 101.
    EXPECT_EQ(today->childCount(), 100);
    EXPECT_EQ(Visible(today), Range(0, 99));
}

TEST_F(QuickHistoryViewTest, TheFilterFindsLoadedAndPendingRowsAndRestoresThePagedView) {
    // 300 records: 50 in the tree, 250 pending. Matches of "rep": id 295 (shown),
    // id 260 (loaded, hidden by the paging) and id 71, the 180th pending row.
    AddToday(300, [](int id) {
        if (id == 295)
            return QStringLiteral("rep-shown.txt");
        if (id == 260)
            return QStringLiteral("REPORT-hidden.txt");
        if (id == 71)
            return QStringLiteral("Reply-pending.txt");
        return PlainName(id);
    });
    QTreeWidgetItem* today = Today();
    const QList<int> paged = Visible(today);

    m_view->SearchEdit()->setText(QStringLiteral("rep"));
    // ID 295 is at 300 - 295 = 5 and ID 260 at 40, so the filter shows a row the paging had hidden
    // and ignores case. Position 50 is the paging's More row, now hidden, and 51 is the filter's
    // More row.
    EXPECT_EQ(Visible(today), (QList<int>{5, 40, 51}));
    ASSERT_EQ(today->childCount(), 52);
    EXPECT_TRUE(IsMore(today->child(51)));

    // ID 71 lies past the first 100 pending rows, so it takes this click to bring it in. It
    // replaces the filter's More row at 51, which leaves the child count at 52.
    ClickMore(today);
    ASSERT_EQ(today->childCount(), 52);
    EXPECT_EQ(today->child(51)->text(0), QStringLiteral("Reply-pending.txt"));
    EXPECT_EQ(Visible(today), (QList<int>{5, 40, 51}));

    // Deleting character by character filters again each time; the empty text
    // brings the paged view back as it was.
    m_view->SearchEdit()->backspace();  // "re": the pending match lies beyond the first 100 again
    EXPECT_EQ(Visible(today), (QList<int>{5, 40, 51}));
    EXPECT_TRUE(IsMore(today->child(51)));
    m_view->SearchEdit()->backspace();
    m_view->SearchEdit()->backspace();
    // The row the filter brought in is gone from the tree again: 50 rows and the paging's More row
    // remain.
    EXPECT_EQ(today->childCount(), 51);
    EXPECT_EQ(Visible(today), paged);
}

TEST_F(QuickHistoryViewTest, ARowTheFilterBroughtInIsDeletedFromTreeAndPendingList) {
    AddToday(300, [](int id) { return id == 71 ? QStringLiteral("rep.txt") : PlainName(id); });
    // delDBHistory is overloaded for one ID and for a list of IDs, so the spy must name the
    // signature it wants.
    QSignalSpy deleted(m_view.get(), qOverload<int>(&CQuickHistoryView::delDBHistory));
    m_view->SearchEdit()->setText(QStringLiteral("rep"));
    ClickMore(Today());
    ASSERT_EQ(IdsOf(Today()).count(71), 1);
    // Position 51 is the row just brought in, behind the 50 loaded rows and the paging's More row.
    QToolButton* button = RowWidget(Today()->child(51))->findChild<QToolButton*>();
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).toInt(), 71);
    EXPECT_EQ(IdsOf(Today()).count(71), 0);
    // Setting the same text twice emits no change, so the detour over "re" is needed to make the
    // filter run again. If ID 71 were still pending, it would bring a More row back.
    m_view->SearchEdit()->setText(QStringLiteral("re"));
    m_view->SearchEdit()->setText(QStringLiteral("rep"));
    EXPECT_EQ(Today()->childCount(), 51);  // no filter More row: nothing pending matches
}

TEST_F(QuickHistoryViewTest, ClearingAGroupAsksAndSendsEveryIdOfThatGroupOnly) {
    AddToday(120, PlainName);
    // 40 days back lies beyond the last 30 days, so this record belongs to the earlier group and
    // must outlive the clearing of today.
    HistoryRows older = {{QStringLiteral("500"), QStringLiteral("w"),
                          QString::number(QDateTime::currentSecsSinceEpoch() - 40 * 86400),
                          QStringLiteral("old.txt"), m_folder}};
    m_view->AddRows(older);
    QSignalSpy cleared(m_view.get(), qOverload<QVector<int>>(&CQuickHistoryView::delDBHistory));
    auto* top = qobject_cast<CCustomTopItem*>(m_view->Tree()->itemWidget(Today(), 1));
    QToolButton* clear = top->findChild<QToolButton*>();

    // The driver must be in place before the click, because the question holds up click() until it
    // is answered.
    sxtest::ModalDriver driver(sxtest::ModalDriver::ClickButton(QMessageBox::No));
    clear->click();
    ASSERT_EQ(driver.Records().size(), 1);
    EXPECT_EQ(driver.Records()[0].textIds.mid(0, 2), (QStringList{"1447", "1449"}));
    // Answering No sends nothing and leaves the 50 rows and the More row as they were.
    EXPECT_EQ(cleared.count(), 0);
    EXPECT_EQ(Today()->childCount(), 51);

    driver.SetAnswer(sxtest::ModalDriver::ClickButton(QMessageBox::Yes));
    clear->click();
    ASSERT_EQ(cleared.count(), 1);
    QVector<int> ids = cleared.at(0).at(0).value<QVector<int>>();
    // Sorted because the test sets no order for the IDs. All 120 must be there, though just 50 of
    // them had a row in the tree.
    std::sort(ids.begin(), ids.end());
    QVector<int> expected;
    for (int id = 1; id <= 120; ++id) {
        expected << id;
    }
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(Today()->childCount(), 0);
    EXPECT_EQ(Today()->text(0), sxtest::PackText(1439) + sxtest::PackText(1458));
    EXPECT_EQ(IdsOf(m_view->GroupItem(TP_EARLIER)), QList<int>{500});
}

TEST_F(QuickHistoryViewTest, DeletingTheLastRowOfAGroupKeepsItsPlainTitle) {
    AddToday(1, PlainName);
    m_view->delHistory(1);
    EXPECT_EQ(Today()->childCount(), 0);
    // Unlike clearing the group, deleting its last row does not add text 1458 to the title.
    EXPECT_EQ(Today()->text(0), sxtest::PackText(1439));
}

// A click previews a file that exists; a file that is gone shows the warning and
// is neither previewed nor opened.
TEST_F(QuickHistoryViewTest, ClicksPreviewOnlyFilesThatExist) {
    ASSERT_TRUE(sxtest::WriteFile(m_folder + QStringLiteral("/file-2.txt"), "x"));
    AddToday(2, PlainName);  // file-1.txt does not exist
    m_view->show();
    // The rows need a shown window and an open group to have a place that can be clicked.
    Today()->setExpanded(true);
    QSignalSpy shown(m_view.get(), &CQuickHistoryView::msgShowFile);
    sxtest::UrlCapture urls;
    sxtest::ModalDriver driver;
    QTreeWidget* tree = m_view->Tree();
    // The newest record comes first, so child 0 is file-2.txt, which exists, and child 1 is
    // file-1.txt, which does not.
    const QPoint existing = tree->visualItemRect(Today()->child(0)).center();
    const QPoint gone = tree->visualItemRect(Today()->child(1)).center();

    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, existing);
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(0).toString(), m_folder + QStringLiteral("/file-2.txt"));
    EXPECT_EQ(shown.at(0).at(1).toString(), QStringLiteral("words"));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, existing);
    ASSERT_EQ(urls.Urls().size(), 1);
    EXPECT_EQ(urls.Urls()[0].toLocalFile(), m_folder + QStringLiteral("/file-2.txt"));
    EXPECT_TRUE(driver.Records().isEmpty());

    // Taken afresh instead of assuming 1, because a double click also contains ordinary presses
    // and releases that may preview the file again.
    const int previews = shown.count();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, gone);
    EXPECT_EQ(shown.count(), previews);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, gone);
    EXPECT_EQ(urls.Urls().size(), 1);
    // One warning from the single click and at least one from the double click. The lower bound
    // allows for the single clicks within the latter.
    ASSERT_GE(driver.Records().size(), 2);
    for (const sxtest::ModalRecord& record : driver.Records()) {
        EXPECT_EQ(record.textIds, (QStringList{"1049", "1444"}));
    }
}

TEST_F(QuickHistoryViewTest, ARowsTooltipNamesTimePatternFileAndPath) {
    // The tooltip is rich text inside a pre element, so an unescaped name would have its <b> read
    // as a tag. It must appear as a&lt;b&gt;.txt.
    AddToday(1, [](int) { return QStringLiteral("a<b>.txt"); });
    const QString tip = Today()->child(0)->toolTip(0);
    EXPECT_TRUE(tip.startsWith(QStringLiteral("<pre>")));
    EXPECT_TRUE(tip.contains(sxtest::PackText(1453) + QStringLiteral(":\twords")));
    EXPECT_TRUE(tip.contains(sxtest::PackText(1454) + QStringLiteral(":\ta&lt;b&gt;.txt")));
    EXPECT_TRUE(tip.contains(sxtest::PackText(1455) + QStringLiteral(":\t") + m_folder));
}

TEST_F(QuickHistoryViewTest, ClosingResetsToTheFirstRowsCollapsed) {
    AddToday(100, PlainName);
    m_view->show();
    Today()->setExpanded(true);
    ClickMore(Today());
    ASSERT_EQ(Today()->childCount(), 101);
    m_view->close();
    EXPECT_FALSE(m_view->isVisible());
    HistoryRows none;
    // An empty batch adds no record, so the rows found below come from the 100 given before the
    // window was closed.
    m_view->AddRows(none);
    QTreeWidgetItem* today = Today();
    EXPECT_FALSE(today->isExpanded());
    // Back to 50 rows and a More row from the 101 children before closing: the records are kept
    // and the paging starts over.
    ASSERT_EQ(today->childCount(), 51);
    EXPECT_EQ(today->child(0)->text(0), PlainName(100));
    EXPECT_EQ(Visible(today), Range(0, 30) << 50);
    EXPECT_EQ(m_view->size(), QSize(600, 800));
}

}  // namespace

namespace {

// Triggers the entry text of the context menu that opens next, from a timer, as
// a user's click would.
void TriggerNextMenuEntry(int entry) {
    // Has no parent and outlives this function, so it deletes itself once it has found a menu. It
    // must be started before the menu opens, as the menu may hold up the caller until it closes.
    auto* poll = new QTimer();
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, entry] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            return;
        }
        // Stopped before the entry is triggered: a message box opened by the entry runs its own
        // event loop, in which the timer would fire again. deleteLater is used because this code
        // runs inside the timer's own signal.
        poll->stop();
        poll->deleteLater();
        // entry is the position among the menu's actions, counted from 0.
        menu->actions().at(entry)->trigger();
        menu->close();
    });
    poll->start();
}

// Two headers with the same title (as with a language file that lacks the date
// texts): the header's clear entry clears that header's group and no other.
TEST_F(QuickHistoryViewTest, AHeadersClearEntryClearsItsOwnGroupOnly) {
    AddToday(3, PlainName);
    HistoryRows yesterday = {{QStringLiteral("50"), QStringLiteral("w"),
                              QString::number(QDateTime::currentSecsSinceEpoch() - 86400 - 60),
                              QStringLiteral("kept.txt"), m_folder}};
    m_view->AddRows(yesterday);
    // Makes sure the record, one day and one minute old, really landed in yesterday. Otherwise the
    // last check would prove nothing.
    ASSERT_EQ(IdsOf(m_view->GroupItem(TP_YESTERDAY)), QList<int>{50});
    // With both titles empty, a lookup by title could not tell the two groups apart.
    m_view->GroupItem(TP_TODAY)->setText(0, QString());
    m_view->GroupItem(TP_YESTERDAY)->setText(0, QString());
    m_view->show();
    QSignalSpy cleared(m_view.get(), qOverload<QVector<int>>(&CQuickHistoryView::delDBHistory));
    sxtest::ModalDriver driver(sxtest::ModalDriver::ClickButton(QMessageBox::Yes));
    m_view->Tree()->setCurrentItem(Today());
    TriggerNextMenuEntry(1);
    emit m_view->Tree()->customContextMenuRequested(QPoint(5, 5));
    ASSERT_TRUE(sxtest::WaitUntil([&cleared] { return cleared.count() >= 1; }));
    EXPECT_EQ(driver.Records().size(), 1);
    ASSERT_EQ(cleared.count(), 1);
    // The three IDs of today. A mix-up of the headers would give one ID, a clearing of both groups
    // four.
    EXPECT_EQ(cleared.at(0).at(0).value<QVector<int>>().size(), 3);
    EXPECT_EQ(IdsOf(m_view->GroupItem(TP_YESTERDAY)), QList<int>{50});
}

// Only the row last entered shows its delete button; leaving puts the time back.
TEST_F(QuickHistoryViewTest, TheRowUnderThePointerOffersItsDeleteButton) {
    AddToday(2, PlainName);
    m_view->show();
    Today()->setExpanded(true);
    CCustomItem* first = RowWidget(Today()->child(0));
    CCustomItem* second = RowWidget(Today()->child(1));
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(first, &enter);
    EXPECT_TRUE(first->IsButtonShown());
    // The first row gets no leave event here, so it must give up its button because another row
    // was entered.
    QApplication::sendEvent(second, &enter);
    EXPECT_FALSE(first->IsButtonShown());
    EXPECT_TRUE(second->IsButtonShown());
    QApplication::sendEvent(second, &leave);
    EXPECT_FALSE(second->IsButtonShown());
    auto* top = qobject_cast<CCustomTopItem*>(m_view->Tree()->itemWidget(Today(), 1));
    // This group has rows, so its header does offer the button, unlike the empty headers tested
    // further up.
    QApplication::sendEvent(top, &enter);
    EXPECT_TRUE(top->IsButtonShown());
    QApplication::sendEvent(top, &leave);
    EXPECT_FALSE(top->IsButtonShown());
}

}  // namespace

namespace {

// Folder mode, switched on from the field's leading action: rows whose folder is
// exactly the typed text, in the tree and among the pending rows.
TEST_F(QuickHistoryViewTest, FolderModeMatchesTheExactFolder) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString other = m_folder + QStringLiteral("/sub");
    HistoryRows rows;
    for (int id = 1; id <= 120; ++id) {
        // Even IDs get m_folder and odd ones its subfolder. The typed path begins with m_folder,
        // and the even rows must still stay out.
        rows.append({QString::number(id), QStringLiteral("w"), QString::number(now - 200 + id),
                     PlainName(id), id % 2 == 0 ? m_folder : other});
    }
    m_view->AddRows(rows);
    QLineEdit* edit = m_view->SearchEdit();
    ASSERT_EQ(edit->actions().size(), 1);
    edit->actions().first()->trigger();
    edit->setText(other);
    QList<int> shown;
    for (int k = 0; k < Today()->childCount(); ++k) {
        if (!Today()->child(k)->isHidden()) {
            // Relies on no More row being visible, as such a row has no CCustomItem to ask. The 70
            // pending rows are few enough for their matches to join without a click.
            shown << RowWidget(Today()->child(k))->Id();
        }
    }
    // 25 odd IDs among the 50 in the tree, 35 among the 70 pending.
    EXPECT_EQ(shown.size(), 60);
    for (const int id : shown) {
        EXPECT_EQ(id % 2, 1) << id;
    }
    // A second trigger switches back to matching names. Nine of the matches, 71 to 79, are in the
    // tree, while 7 and 70 come from the pending rows.
    edit->actions().first()->trigger();
    edit->setText(QStringLiteral("file-7"));
    EXPECT_EQ(Visible(Today()).size(), 11);  // file-7.txt and file-70 to file-79
}

}  // namespace
