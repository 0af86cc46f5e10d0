// The modal dialog that adds a remote library from a share link: the user pastes
// the link and types the password (a password in the link's "?p=" part is used
// only when the field is empty). Ok registers the library with the remote machine
// through the search manager; while that runs on its worker thread the dialog
// shows itself busy and takes no input. Accepted holds the new record (title from
// the remote side, password protected); a link that is unusable, a refusal or no
// answer shows the failure message and the dialog stays open for a correction.
// UI thread; made anew for every use, a child of the library list.
#pragma once

#include <QDialog>

#include "library/LibraryInfo.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;

class CAddRemoteLibraryDialog : public QDialog {
    Q_OBJECT

public:
    explicit CAddRemoteLibraryDialog(QWidget* parent);

    // The accepted library.
    const LibraryInfo& Library() const { return m_info; }
    bool IsBusy() const { return m_bBusy; }

    // Not while the registration runs.
    void reject() override;

private:
    void onOk();
    bool Register(const QString& link, const QString& typedPassword);
    void SetBusy(bool busy, const QString& address = QString());
    void Fail();

    LibraryInfo m_info;
    QLineEdit* m_editLink = nullptr;
    QLineEdit* m_editPassword = nullptr;
    QLabel* m_labelBusy = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    bool m_bBusy = false;
};
