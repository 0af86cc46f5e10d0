// Commit of an in-place edit followed by its signal.
#include "filetypes/EditingItemDelegate.h"

CEditingItemDelegate::CEditingItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void CEditingItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                        const QModelIndex& index) const {
    QStyledItemDelegate::setModelData(editor, model, index);
    emit editingFinished(index);
}
