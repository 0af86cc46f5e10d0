// The action row of the search and filter boxes (see CustomComboItem.h).
#include "filetypes/CustomComboItem.h"

#include <QComboBox>
#include <QIcon>
#include <QStandardItemModel>

#include "filetypes/Language.h"

// Adds one row at the end of the box and marks it with both the custom and the action role.
// Without a language object its text and tool tip are empty.
void AddCustomComboItem(QComboBox* box) {
    CLanguage* language = CLanguage::Instance();
    const QString text = language ? language->GetText(QStringLiteral("1352")) : QString();
    const int row = box->count();
    box->insertItem(row, QIcon(), text);
    box->setItemData(row, text, Qt::ToolTipRole);
    box->setItemData(row, 1, kComboCustomRole);
    box->setItemData(row, 1, kComboActionRole);
    // Centring needs a QStandardItemModel; with another model the row keeps its default alignment.
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    QStandardItem* item = model ? model->item(row, box->modelColumn()) : nullptr;
    if (item != nullptr) {
        item->setData(int(Qt::AlignHCenter), Qt::TextAlignmentRole);
    }
}
