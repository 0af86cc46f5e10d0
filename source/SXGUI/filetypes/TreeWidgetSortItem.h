// A tree row that sorts a column by a numeric key when it has one: a column's
// Qt::UserRole + 4 value (anything that converts to double) is its sort key, so
// sizes, counts and scores sort by value while names sort by their text. Rows not
// (yet) in a tree compare their default sort column. UI thread, like any item.
#pragma once

#include <QTreeWidgetItem>

class CTreeWidgetSortItem : public QTreeWidgetItem {
public:
    // The role under which a column keeps its numeric sort key.
    static constexpr int SortKeyRole = Qt::UserRole + 4;

    CTreeWidgetSortItem(const QStringList& texts, int defaultSortColumn);
    CTreeWidgetSortItem(QTreeWidgetItem* parent, const QStringList& texts, int defaultSortColumn);
    CTreeWidgetSortItem(QTreeWidget* parent, const QStringList& texts, int defaultSortColumn);

    bool operator<(const QTreeWidgetItem& other) const override;

private:
    int SortColumn() const;

    int m_nDefaultSortColumn;
};
