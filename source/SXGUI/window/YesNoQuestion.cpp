// A yes-or-no question (see YesNoQuestion.h).
#include "window/YesNoQuestion.h"

#include <QPushButton>

#include "filetypes/ListTexts.h"

// Blocks in a modal box until answered; whatever is not Yes, Escape included, gives false. A
// yesTextId of 0 keeps Qt's own captions on both buttons.
bool YesNoQuestion::Ask() const {
    QMessageBox box(icon, title, text, QMessageBox::Yes | QMessageBox::No);
    if (yesTextId != 0) {
        box.button(QMessageBox::Yes)->setText(ListText(yesTextId));
        box.button(QMessageBox::No)->setText(ListText(noTextId));
    }
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
