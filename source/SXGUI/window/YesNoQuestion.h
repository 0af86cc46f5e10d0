// A yes-or-no question of the tool menu: a message box without parent whose Yes
// and No buttons carry language texts; No is the default unless asked otherwise.
// Main thread.
#pragma once

#include <QMessageBox>
#include <QString>

struct YesNoQuestion {
    QMessageBox::Icon icon = QMessageBox::Warning;
    QString title;
    QString text;
    int yesTextId = 1069;
    int noTextId = 1070;

    // True for Yes.
    bool Ask() const;
};
