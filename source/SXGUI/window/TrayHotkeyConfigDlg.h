// The dialog that sets the global hot key of the tray: a line edit that records
// the key combination pressed in it and a save button. A press with Shift,
// Control, Alt or Meta held writes the combination in upper case (CTRL+ALT+F; a
// modifier alone leaves a text ending in "+"); a press without one clears it. Save
// on an unchanged text ends Rejected; on a complete combination it tries to
// register it (a trial QxtGlobalShortcut, released when the check ends): taken, the
// caller's string gets the registered sequence's native text (Ctrl+Alt+F) and the
// dialog ends Accepted; refused, text 1226 says so and the dialog stays; an
// incomplete combination gets text 1225. Main thread; made on the caller's stack
// for one exec(), without a parent window.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

class CTrayHotkeyConfigDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTrayHotkeyConfigDlg(QString& hotkey);

    // The text a key press with these modifiers writes into the line edit (empty
    // without a modifier).
    static QString CapturedText(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onOk();

private:
    void Refuse(int textId, const QString& entered);

    QString& m_qstrHotkey;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_btnSave = nullptr;
};
