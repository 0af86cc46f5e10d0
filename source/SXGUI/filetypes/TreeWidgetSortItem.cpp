// Row comparison of the sortable trees: numeric sort keys where both rows have
// one, else the display texts in code-unit order.
#include "filetypes/TreeWidgetSortItem.h"

#include <QTreeWidget>

// Gives the tree's sort its row order: QTreeWidget calls operator< on pairs of rows, and that asks
// SortColumn for one column and reads both rows there.
CTreeWidgetSortItem::CTreeWidgetSortItem(const QStringList& texts, int defaultSortColumn)
    : QTreeWidgetItem(texts, QTreeWidgetItem::Type), m_nDefaultSortColumn(defaultSortColumn) {}

CTreeWidgetSortItem::CTreeWidgetSortItem(QTreeWidgetItem* parent, const QStringList& texts,
                                         int defaultSortColumn)
    : QTreeWidgetItem(parent, texts, QTreeWidgetItem::Type),
      m_nDefaultSortColumn(defaultSortColumn) {}

CTreeWidgetSortItem::CTreeWidgetSortItem(QTreeWidget* parent, const QStringList& texts,
                                         int defaultSortColumn)
    : QTreeWidgetItem(parent, texts, QTreeWidgetItem::Type),
      m_nDefaultSortColumn(defaultSortColumn) {}

int CTreeWidgetSortItem::SortColumn() const {
    const QTreeWidget* tree = treeWidget();
    const int column = tree ? tree->sortColumn() : m_nDefaultSortColumn;
    // A negative column, or one beyond this row's own cells, falls back to the first: column 5 of
    // a row with 3 columns compares column 0.
    return (column < 0 || column >= columnCount()) ? 0 : column;
}

bool CTreeWidgetSortItem::operator<(const QTreeWidgetItem& other) const {
    const int column = SortColumn();
    const QVariant mine = data(column, SortKeyRole);
    const QVariant theirs = other.data(column, SortKeyRole);
    // One key alone is not enough, as a number and a bare text have no common measure. With two
    // keys 9 comes before 10; as texts "10" would come first.
    if (mine.isValid() && theirs.isValid()) {
        return mine.toDouble() < theirs.toDouble();
    }
    return text(column) < other.text(column);
}
