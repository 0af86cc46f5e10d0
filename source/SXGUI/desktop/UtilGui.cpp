// Administrator helpers (see UtilGui.h).
#include "desktop/UtilGui.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "desktop/SudoLinux.h"

namespace UtilGui {

// Connects the windows to CSudo and builds the password field that CSudo's own dialog uses.
// RunWithSudo blocks its caller, with events still served, until the command has ended, and the
// CSudo lives just as long. CreatePasswordEdit wraps a line edit made by the caller.
bool RunWithSudo(const QStringList& cmdline) {
    CSudo sudo;
    return sudo.Exec(cmdline);
}

// The layout moves edit under the container, so the caller may create it without a parent and must
// not delete it separately.
QWidget* CreatePasswordEdit(QLineEdit* edit, QWidget* parent) {
    auto* container = new QWidget(parent);
    container->setContentsMargins(0, 0, 0, 0);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("QLineEdit QAbstractItemView::item{height:%1px;}").arg(20));
    auto* button = new QPushButton(container);
    button->setObjectName(QStringLiteral("PasswordShowButton"));
    button->setIcon(QIcon(QStringLiteral(":/ICO/Resources/key.png")));
    button->setFixedSize(22, 22);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: transparent; border-style: flat; "
                       "border: 0px; text-align: center;}"));
    auto* layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit);
    layout->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, edit, [edit, button] {
        // Keeps listeners of edit from being notified while its echo mode is switched.
        const QSignalBlocker blocker(edit);
        const bool hidden = edit->echoMode() == QLineEdit::Password;
        button->setIcon(QIcon(hidden ? QStringLiteral(":/ICO/Resources/lock.png")
                                     : QStringLiteral(":/ICO/Resources/key.png")));
        edit->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
    });
    return container;
}

}  // namespace UtilGui
