// The checkable row painter (see QgsCheckBoxDelegate.h).
#include "filetypes/QgsCheckBoxDelegate.h"

// Works on a copy because the option arrives const, switches the flag off there and leaves all
// drawing to the standard delegate.
void QgsCheckBoxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem plain(option);
    plain.showDecorationSelected = false;
    QStyledItemDelegate::paint(painter, plain, index);
}
