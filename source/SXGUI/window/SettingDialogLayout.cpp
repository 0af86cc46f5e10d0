// The small settings dialogs' layout (see SettingDialogLayout.h).
#include "window/SettingDialogLayout.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "filetypes/ListTexts.h"
#include "filetypes/Theme.h"

// Builds the column directly on the dialog, so label, editor and button become its children and
// are deleted with it; the caller has only the returned button left to connect.
QPushButton* LayOutSettingDialog(QDialog* dialog, int labelTextId, QWidget* editor) {
    auto* column = new QVBoxLayout(dialog);
    auto* label = new QLabel(ListText(labelTextId), dialog);
    label->setWordWrap(true);
    column->addWidget(label);
    auto* row = new QHBoxLayout;
    auto* save = new QPushButton(ListText(1069), dialog);
    CTheme::Bind(save, SaveSettings);
    save->setObjectName(QStringLiteral("save"));
    // Stretch 1 gives the editor the spare width of the row.
    row->addWidget(editor, 1);
    row->addWidget(save);
    column->addLayout(row);
    return save;
}
