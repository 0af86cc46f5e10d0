// The common layout of the small settings dialogs: the label of a text id above a
// row of the dialog's editor and a save button (the save icon of the style in force,
// text 1069). Returns the button; the dialog connects it. Main thread.
#pragma once

#include <QPushButton>

class QDialog;

QPushButton* LayOutSettingDialog(QDialog* dialog, int labelTextId, QWidget* editor);
