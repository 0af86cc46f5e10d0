// The file-type filter box and the search boxes' action rows: the click rules of
// the checkable list (table of cases), the action row, the display text, setting
// the checked rows, the model's answers for action and separator rows, the popup
// that stays open while pointed at and closes 680 ms after the pointer leaves, and
// screenshots of the box and its open list.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTest>
#include <set>

#include "Screenshot.h"
#include "TestEnvironment.h"
#include "TestLanguagePack.h"
#include "filetypes/CustomComboItem.h"
#include "filetypes/Language.h"
#include "filetypes/QCheckableComboBox.h"
#include "filetypes/QComboBoxEx.h"
#include "filetypes/QgsCheckableItemModel.h"

namespace {

using Rows = std::set<int>;

// The text 1352 as this process's catalogue gives it (the test pack when no other
// test has set a catalogue up).
QString ActionText() {
    // An instance created earlier in the process stays in use, so callers compare with the
    // returned text instead of a literal.
    if (CLanguage::Instance() == nullptr) {
        const QString folder = sxtest::MakeTempDir(QStringLiteral("language"));
        // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
        // void.
        EXPECT_TRUE(sxtest::WriteTestLanguagePack(folder));
        CLanguage::CreateInstance(nullptr, QStringLiteral("English"), folder);
    }
    return CLanguage::Instance()->GetText(QStringLiteral("1352"));
}

// All row, the given type groups, action row; the list open.
std::unique_ptr<QCheckableComboBox> MakeFilterBox(const QList<QPair<QString, QString>>& groups = {
                                                      {"Documents", "doc;docx;txt"},
                                                      {"Text", "txt;md"},
                                                      {"Pictures", "png"}}) {
    auto box = std::make_unique<QCheckableComboBox>();
    box->addItem("All types", "*");
    box->setItemData(0, "*", kComboFilterRole);
    for (const auto& group : groups) {
        box->addItem(group.first);
        // The row just appended is the last one, so the default groups land on rows 1 to 3.
        box->setItemData(box->count() - 1, group.second, kComboFilterRole);
    }
    // Appended after the groups, so the action row's number depends on them: 4 with the default
    // three, 2 with a single one.
    AddCustomComboItem(box.get());
    box->setItemCheckState(0, Qt::Checked);
    box->resize(260, box->sizeHint().height());
    box->show();
    // Clicks are aimed at row rectangles inside the list, so it has to be open before a test uses
    // the box.
    box->showPopup();
    return box;
}

// Visits the action row as well, so an expected set without its number also states that this row
// is not checked.
Rows CheckedRows(const QCheckableComboBox& box) {
    Rows rows;
    for (int row = 0; row < box.count(); ++row) {
        if (box.itemCheckState(row) == Qt::Checked) {
            rows.insert(row);
        }
    }
    return rows;
}

// Writes every row from top to bottom, so earlier checks are cleared too. {1, 2} on the default
// box checks rows 1 and 2 and unchecks 0, 3 and 4, by the setter and not by clicks.
void SetRows(QCheckableComboBox& box, const Rows& rows) {
    for (int row = 0; row < box.count(); ++row) {
        box.setItemCheckState(row, rows.count(row) ? Qt::Checked : Qt::Unchecked);
    }
}

void ClickRow(QCheckableComboBox& box, int row, Qt::MouseButton button = Qt::LeftButton) {
    QAbstractItemView* view = box.view();
    // visualRect answers in viewport coordinates, hence the click goes to the viewport and not to
    // the view.
    const QRect rect = view->visualRect(box.model()->index(row, 0));
    QTest::mouseClick(view->viewport(), button, {}, rect.center());
}

TEST(CheckableComboBoxTest, ClicksFollowTheAllRowRules) {
    struct Case {
        const char* what;
        Rows before;
        int click;
        Rows after;
    };
    // Rows 1 to 3 are the ordinary ones. In the fourth case the click would complete {1, 2, 3},
    // which becomes {0}; in the fifth it would leave nothing checked, which ends at {0} as well.
    const Case kCases[] = {
        {"the all row alone cannot be unchecked", {0}, 0, {0}},
        {"an ordinary row replaces the all row", {0}, 1, {1}},
        {"the all row replaces the others", {1, 2}, 0, {0}},
        {"the last ordinary row turns into the all row", {1, 2}, 3, {0}},
        {"unchecking the only row checks the all row", {1}, 1, {0}},
        {"a second ordinary row adds to the first", {1}, 2, {1, 2}},
    };
    for (const Case& c : kCases) {
        auto box = MakeFilterBox();
        SetRows(*box, c.before);
        // Created after SetRows, so that only signals caused by the click are counted.
        QSignalSpy changed(box.get(), &QCheckableComboBox::checkedItemsChanged);
        ClickRow(*box, c.click);
        EXPECT_EQ(CheckedRows(*box), c.after) << c.what;
        EXPECT_TRUE(box->view()->isVisible()) << c.what;
        // These clicks change rows without announcing it while the list stays open; the action
        // row, tested next, does announce the change.
        EXPECT_EQ(changed.count(), 0) << c.what;
    }
    // With one ordinary row, checking it is at once the all row alone.
    auto single = MakeFilterBox({{"Documents", "doc"}});
    ClickRow(*single, 1);
    EXPECT_EQ(CheckedRows(*single), Rows({0}));
}

TEST(CheckableComboBoxTest, ActionRowLeavesTheAllRowAndReportsTheClick) {
    auto box = MakeFilterBox();
    SetRows(*box, {1, 2});
    // Both handlers write into one list, which makes the order of two different signals
    // comparable.
    QStringList order;
    QObject::connect(box.get(), &QCheckableComboBox::checkedItemsChanged,
                     [&](const QStringList& items) { order << "changed:" + items.join(','); });
    QStandardItem* clicked = nullptr;
    QObject::connect(box.get(), &QCheckableComboBox::msgItemClick, [&](QStandardItem* item) {
        order << "click";
        clicked = item;
    });
    ClickRow(*box, 4);
    // Nothing follows "changed:" because the all row contributes no value to the reported list,
    // not even its "*". The change is announced before the click.
    EXPECT_EQ(order, QStringList({"changed:", "click"}));
    ASSERT_NE(clicked, nullptr);
    EXPECT_EQ(clicked->row(), 4);
    EXPECT_EQ(CheckedRows(*box), Rows({0}));
    EXPECT_EQ(box->lineEdit()->text(), "All types");
}

TEST(CheckableComboBoxTest, RightClicksAndSeparatorsChangeNothing) {
    auto box = MakeFilterBox();
    // The separator pushes the later rows down by one: Text is now row 3, Pictures row 4 and the
    // action row 5.
    box->insertSeparator(2);
    // This also sets a state on the separator and action rows; the checks at the end show that the
    // model still answers none for them.
    SetRows(*box, {1});
    // Row 3 is unchecked, so a right click that acted would leave {1, 3}.
    ClickRow(*box, 3, Qt::RightButton);
    ClickRow(*box, 2);
    EXPECT_EQ(CheckedRows(*box), Rows({1}));
    EXPECT_TRUE(box->view()->isVisible());
    // Separator and action rows answer no check state; others answer one always.
    const QAbstractItemModel* model = box->model();
    EXPECT_FALSE(model->index(2, 0).data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(model->index(5, 0).data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(model->index(3, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

TEST(CheckableComboBoxTest, TextShowsEachCheckedValueOnce) {
    auto box = MakeFilterBox();
    EXPECT_EQ(box->lineEdit()->text(), "All types");  // not its value "*"
    EXPECT_TRUE(box->lineEdit()->isReadOnly());
    SetRows(*box, {1, 2});
    // The list keeps one whole value per checked row, so txt occurs in both entries; only the
    // display text below splits the values at the separator and drops the second txt.
    EXPECT_EQ(box->checkedItems(), QStringList({"doc;docx;txt", "txt;md"}));
    EXPECT_EQ(box->lineEdit()->text(), "doc;docx;txt;md");
    SetRows(*box, {});
    EXPECT_TRUE(box->lineEdit()->text().isEmpty());
    // The default text appears at once, with no check changed in between, because nothing is
    // checked at this point.
    box->setDefaultText("No type");
    EXPECT_EQ(box->lineEdit()->text(), "No type");

    // Setting the separator it has refreshes nothing; another one splits anew.
    SetRows(*box, {1, 2});
    // A marker the box would never compose itself: it survives only as long as the text is not
    // rebuilt.
    box->lineEdit()->setText("untouched");
    box->setSeparator(";");
    EXPECT_EQ(box->lineEdit()->text(), "untouched");
    // Neither value contains a comma, so each stays one piece. The pieces differ as a whole, and
    // txt is therefore shown twice.
    box->setSeparator(",");
    EXPECT_EQ(box->lineEdit()->text(), "doc;docx;txt,txt;md");
}

TEST(CheckableComboBoxTest, SetCheckedItemsChecksRowsByTextOnce) {
    auto box = MakeFilterBox();
    QSignalSpy changed(box.get(), &QCheckableComboBox::checkedItemsChanged);
    // Given out of row order and with a name no row has: the unknown name is ignored, and the
    // signal carries filter values, not row texts, in row order.
    box->setCheckedItems({"Text", "Documents", "Unknown"});
    EXPECT_EQ(CheckedRows(*box), Rows({1, 2}));
    // How many signals the call sends is left open, only the last one's content counts. ASSERT,
    // since last() needs a non-empty list.
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last().first().toStringList(), QStringList({"doc;docx;txt", "txt;md"}));
    // The checked values again, in another order: nothing happens.
    const int before = changed.count();
    box->setCheckedItems({"txt;md", "doc;docx;txt"});
    EXPECT_EQ(changed.count(), before);
    EXPECT_EQ(box->property("checkedItems").toStringList(), box->checkedItems());
}

TEST(CheckableComboBoxTest, ModelReportsCheckChanges) {
    QgsCheckableItemModel model;
    model.appendRow(new QStandardItem("Documents"));
    QSignalSpy checks(&model, &QgsCheckableItemModel::itemCheckStateChanged);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(checks.count(), 1);
    // A change of another role must not count as a check change, while dataChanged reports both
    // edits.
    EXPECT_TRUE(model.setData(model.index(0, 0), "Docs", Qt::DisplayRole));
    EXPECT_EQ(checks.count(), 1);
    EXPECT_GE(changes.count(), 2);
}

TEST(CheckableComboBoxTest, PopupClosesOnlyWhenThePointerStaysAway) {
    auto box = MakeFilterBox();
    QWidget* viewport = box->view()->viewport();
    QEvent leave(QEvent::Leave);
    QEvent enter(QEvent::Enter);
    // Sent straight to the viewport, so the result does not depend on where the real pointer is.
    // The enter event that follows has to cancel the pending close.
    QCoreApplication::sendEvent(viewport, &leave);
    QCoreApplication::sendEvent(viewport, &enter);
    QElapsedTimer clock;
    clock.start();
    // Waits past the 680 ms delay, so a close that was not cancelled would have happened by now.
    sxtest::WaitUntil([&] { return clock.elapsed() > 1000; }, 1100);
    EXPECT_TRUE(box->view()->isVisible());
    QCoreApplication::sendEvent(viewport, &leave);
    // The long limit only matters on failure; the wait ends as soon as the list is hidden.
    EXPECT_TRUE(sxtest::WaitUntil([&] { return !box->view()->isVisible(); }, 10000));
}

TEST(CheckableComboBoxTest, ActionRowIsAddedWithItsText) {
    // Fetched first, so that a catalogue exists when the row is added and its text can be
    // compared.
    const QString text = ActionText();
    ASSERT_FALSE(text.isEmpty());
    QComboBoxEx box;
    box.addItems({"report", "invoice"});
    // The value 1 under kComboCustomRole marks the action row, so findData gives -1 until one is
    // added.
    EXPECT_EQ(box.findData(1, kComboCustomRole), -1);
    AddCustomComboItem(&box);
    EXPECT_EQ(box.findData(1, kComboCustomRole), 2);
    EXPECT_EQ(box.itemText(2), text);
    EXPECT_EQ(box.itemData(2, Qt::ToolTipRole).toString(), text);
    EXPECT_TRUE(box.itemData(2, kComboActionRole).isValid());
    EXPECT_EQ(box.itemData(2, Qt::TextAlignmentRole).toInt(), int(Qt::AlignHCenter));
}

TEST(CheckableComboBoxTest, ComboBoxExReportsActionRowsAndLetsOthersBeChosen) {
    QComboBoxEx box;
    box.addItems({"report", "invoice"});
    AddCustomComboItem(&box);
    box.show();
    box.showPopup();
    int clicks = 0;
    // The handler takes no argument; Qt lets a slot ignore those the signal carries.
    QObject::connect(&box, &QComboBoxEx::msgItemClick, [&clicks] { ++clicks; });
    QAbstractItemView* view = box.view();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(box.model()->index(2, 0)).center());
    EXPECT_EQ(clicks, 1);
    // The first item added to an empty combo box becomes current, and the click on the action row
    // must leave it so.
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_TRUE(view->isVisible());
    // A release on an ordinary row goes on to the list, which chooses the row.
    const QPoint onRow = view->visualRect(box.model()->index(1, 0)).center();
    QMouseEvent release(QEvent::MouseButtonRelease, onRow, Qt::LeftButton, Qt::LeftButton, {});
    // The filter is called directly to see its answer: false lets the event go on to its receiver,
    // true would swallow it.
    EXPECT_FALSE(box.eventFilter(view->viewport(), &release));
    EXPECT_EQ(clicks, 1);
}

TEST(CheckableComboBoxTest, Screenshots) {
    // Called only to have a catalogue in place, so the action row has its text in the picture; the
    // result is not needed.
    ActionText();
    auto box = MakeFilterBox();
    SetRows(*box, {1, 2});
    // The open list lives in a top-level window of its own, so it is captured through window() and
    // not with the box.
    sxtest::SaveScreenshot(box->view()->window(), "filetypes", "checkable-combo-open");
    box->hidePopup();
    box->hidePopup();
    sxtest::SaveScreenshot(box.get(), "filetypes", "checkable-combo");
}

}  // namespace
