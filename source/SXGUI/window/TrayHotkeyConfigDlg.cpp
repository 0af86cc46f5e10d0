// The tray hot-key dialog (see TrayHotkeyConfigDlg.h).
#include "window/TrayHotkeyConfigDlg.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "desktop/QxtGlobalShortcut.h"
#include "filetypes/ListTexts.h"
#include "window/SettingDialogLayout.h"

namespace {

constexpr int kMinimumWidth = 450;
// The title of the dialog's two messages: a fixed text of sixteen characters.
constexpr char kMessageTitle[] = "Hot key for tray";
// Masks out the other modifier bits Qt reports, such as the one for the number pad, which would
// otherwise count as a held modifier.
constexpr Qt::KeyboardModifiers kModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool IsModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta ||
           key == Qt::Key_Alt;
}

}  // namespace

CTrayHotkeyConfigDlg::CTrayHotkeyConfigDlg(QString& hotkey) : m_qstrHotkey(hotkey) {
    setWindowTitle(QStringLiteral(" "));
    setWindowIcon(QIcon(QStringLiteral(":/ICO/Resources/hotkey.svg")));
    setMinimumWidth(kMinimumWidth);
    // The edit starts with the caller's text, and onOk compares against the same string to notice
    // a change. The string is held by reference, so it has to outlive the dialog.
    m_edit = new QLineEdit(hotkey, this);
    m_edit->setObjectName(QStringLiteral("hotkeyEdit"));
    m_edit->installEventFilter(this);
    m_btnSave = LayOutSettingDialog(this, 1224, m_edit);
    // Queued, so that onOk runs from the event loop after the button has finished handling its
    // click.
    connect(m_btnSave, &QPushButton::clicked, this, &CTrayHotkeyConfigDlg::onOk,
            Qt::QueuedConnection);
}

QString CTrayHotkeyConfigDlg::CapturedText(int key, Qt::KeyboardModifiers modifiers) {
    const int held = int(modifiers & kModifiers);
    if (held == 0) {
        return QString();
    }
    if (!IsModifierKey(key)) {
        return QKeySequence(held | key).toString(QKeySequence::NativeText).toUpper();
    }
    // Modifiers alone have no text of their own: those of a combination with a key
    // of one letter, without the letter.
    const QString withLetter = QKeySequence(held | Qt::Key_A).toString(QKeySequence::NativeText);
    // Control alone is formed as "Ctrl+A", loses its last letter and becomes "CTRL+"; the "+" at
    // the end is what onOk recognises as incomplete.
    return withLetter.left(withLetter.size() - 1).toUpper();
}

// Every key press is taken: no character is typed into the line edit.
bool CTrayHotkeyConfigDlg::eventFilter(QObject* watched, QEvent* event) {
    // Enter, Escape and Tab are caught as well while the edit has the focus: pressed without a
    // modifier, they clear the text instead of acting on the dialog.
    if (watched != m_edit || event->type() != QEvent::KeyPress) {
        return QDialog::eventFilter(watched, event);
    }
    const auto* press = static_cast<QKeyEvent*>(event);
    m_edit->setText(CapturedText(press->key(), press->modifiers()));
    return true;
}

void CTrayHotkeyConfigDlg::onOk() {
    const QString entered = m_edit->text();
    // Rejecting tells the caller that nothing changed, so it registers its old key again.
    if (entered == m_qstrHotkey) {
        reject();
        return;
    }
    // The length test catches an empty edit and the "+" test catches modifiers without a key.
    if (entered.size() <= 1 || entered.endsWith(QLatin1Char('+'))) {
        Refuse(1225, entered);
        return;
    }
    // Registering is the only real test of whether the key is free. The trial is local, so its
    // grab ends with this method and the caller can then register the key for itself. Parsing
    // ignores case, so the upper-case text of the edit is understood.
    QxtGlobalShortcut trial;
    if (!trial.setShortcut(QKeySequence::fromString(entered, QKeySequence::NativeText))) {
        Refuse(1226, entered);
        return;
    }
    m_qstrHotkey = trial.shortcut().toString(QKeySequence::NativeText);
    accept();
}

void CTrayHotkeyConfigDlg::Refuse(int textId, const QString& entered) {
    // Neither accept nor reject follows, so the dialog stays open for another combination.
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kMessageTitle),
                    ListText(textId).arg(entered));
    box.exec();
}
