// Forwarding of committed row edits from the editor delegate to the tree's own signal.
#include "filetypes/EditingTreeWidget.h"

#include "filetypes/EditingItemDelegate.h"

CEditingTreeWidget::CEditingTreeWidget(QWidget* parent) : QTreeWidget(parent) {}

void CEditingTreeWidget::ForwardEditingFinished(CEditingItemDelegate* delegate) {
    connect(delegate, &CEditingItemDelegate::editingFinished, this,
            [this](const QModelIndex& index) {
                QTreeWidgetItem* item = itemFromIndex(index);
                if (item) {
                    emit editingFinished(item, index.column());
                }
            });
}
