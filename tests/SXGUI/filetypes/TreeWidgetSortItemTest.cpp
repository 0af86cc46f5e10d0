// How two sortable rows compare: numeric keys where both rows have one, display
// texts in code-unit order otherwise, the tree's sort column or else the row's own.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "filetypes/TreeWidgetSortItem.h"

namespace {

constexpr int kKey = CTreeWidgetSortItem::SortKeyRole;

struct Row {
    const char* text;
    QVariant key;  // invalid: no sort key
};

// Whether a sorts before b in column 1 of rows outside any tree.
bool Before(const Row& a, const Row& b) {
    CTreeWidgetSortItem first({"x", QString::fromUtf8(a.text)}, 1);
    CTreeWidgetSortItem second({"x", QString::fromUtf8(b.text)}, 1);
    first.setData(1, kKey, a.key);
    second.setData(1, kKey, b.key);
    return first < second;
}

TEST(TreeWidgetSortItemTest, KeysCompareAsNumbersTextsAsCodeUnits) {
    struct Case {
        Row a;
        Row b;
        bool before;
    };
    const Case kCases[] = {
        {{"9", 9}, {"10", 10}, true},  // keys: by value
        {{"10", 10}, {"9", 9}, false},
        {{"9", QVariant()}, {"10", QVariant()}, false},  // no keys: "10" before "9"
        {{"10", QVariant()}, {"9", QVariant()}, true},
        {{"9", 9}, {"10", QVariant()}, false},          // one key only: by text
        {{"a", QVariant()}, {"B", QVariant()}, false},  // "B" before "a"
        {{"B", QVariant()}, {"a", QVariant()}, true},
        {{"1.5 KB", 1536.0}, {"1.5 KB", 1536}, false},   // equal values
        {{"x", QStringLiteral("2.5")}, {"y", 3}, true},  // any key that converts
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(Before(c.a, c.b), c.before) << c.a.text << " < " << c.b.text;
    }
}

TEST(TreeWidgetSortItemTest, ColumnBeyondTheRowComparesColumnZero) {
    CTreeWidgetSortItem first({"a", "2"}, 5);
    CTreeWidgetSortItem second({"b", "1"}, 5);
    EXPECT_TRUE(first < second);
    EXPECT_FALSE(second < first);
}

TEST(TreeWidgetSortItemTest, RowsInATreeCompareItsSortColumn) {
    QTreeWidget tree;
    tree.setColumnCount(2);
    auto* small = new CTreeWidgetSortItem(&tree, {"z", "small"}, 0);
    auto* large = new CTreeWidgetSortItem(&tree, {"a", "large"}, 0);
    small->setData(1, kKey, 900);
    large->setData(1, kKey, 10240);
    tree.sortByColumn(1, Qt::AscendingOrder);
    tree.setSortingEnabled(true);
    EXPECT_TRUE(*small < *large);
    EXPECT_EQ(tree.topLevelItem(0), small);
    tree.sortByColumn(1, Qt::DescendingOrder);
    EXPECT_EQ(tree.topLevelItem(0), large);
    tree.sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(tree.topLevelItem(0), large);  // "a" before "z"
}

}  // namespace
