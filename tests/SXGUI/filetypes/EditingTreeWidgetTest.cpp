// In-place renames of a tree row: a committed edit writes the text and tells the
// tree's owner the row and column once; an abandoned edit does neither.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <vector>

#include "filetypes/EditingItemDelegate.h"
#include "filetypes/EditingTreeWidget.h"

namespace {

struct Finished {
    QTreeWidgetItem* item;
    int column;
};

struct EditingTree {
    CEditingTreeWidget tree;
    std::vector<Finished> finished;
    CEditingItemDelegate* delegate = new CEditingItemDelegate(&tree);
    QTreeWidgetItem* row = nullptr;

    EditingTree() {
        tree.setColumnCount(2);
        tree.setItemDelegate(delegate);
        tree.ForwardEditingFinished(delegate);
        QObject::connect(&tree, &CEditingTreeWidget::editingFinished,
                         [this](QTreeWidgetItem* item, int column) {
                             finished.push_back({item, column});
                         });
        row = new QTreeWidgetItem(&tree, {"old", "second"});
        row->setFlags(row->flags() | Qt::ItemIsEditable);
        tree.show();
    }

    // Opens the editor on the row's column, types text and ends with key.
    void Edit(int column, const QString& text, Qt::Key key) {
        tree.editItem(row, column);
        QLineEdit* editor = tree.findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, key);
        QApplication::processEvents();
    }
};

TEST(EditingTreeWidgetTest, CommittedEditIsWrittenAndReportedWithRowAndColumn) {
    EditingTree fixture;
    fixture.Edit(1, "renamed", Qt::Key_Return);
    ASSERT_EQ(fixture.finished.size(), 1u);
    EXPECT_EQ(fixture.finished[0].item, fixture.row);
    EXPECT_EQ(fixture.finished[0].column, 1);
    EXPECT_EQ(fixture.row->text(1), "renamed");
    EXPECT_EQ(fixture.row->text(0), "old");
}

TEST(EditingTreeWidgetTest, AbandonedEditWritesNothingAndStaysSilent) {
    EditingTree fixture;
    fixture.Edit(0, "discarded", Qt::Key_Escape);
    EXPECT_TRUE(fixture.finished.empty());
    EXPECT_EQ(fixture.row->text(0), "old");
}

}  // namespace
