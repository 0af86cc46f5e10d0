// The row painter of QCheckableComboBox: the standard one, except that a selected
// row does not paint its check box as selected. User-interface thread.
#pragma once

#include <QStyledItemDelegate>

class QgsCheckBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
