// The add-remote dialog; see the header.
#include "librarymgr/AddRemoteLibraryDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include "filetypes/ListTexts.h"
#include "front/SearchMgr.h"
#include "library/LibraryFile.h"
#include "library/ShareLink.h"
#include "librarymgr/LibraryLook.h"
#include "librarymgr/PasswordToggle.h"

// Collects a share link and a password, has the remote machine confirm them, and keeps the
// resulting record for the caller. Ok runs onOk, which passes both texts to Register; only a
// success reaches accept(), so Library() is meaningful only after the dialog was accepted.
// Register brackets the remote call with SetBusy, and the busy flag turns away a second Ok as well
// as any attempt to close the dialog meanwhile.
CAddRemoteLibraryDialog::CAddRemoteLibraryDialog(QWidget* parent)
    : QDialog(parent, kLibraryDialogFlags) {
    setWindowTitle(QStringLiteral("Library Manager"));
    resize(480, 120);
    m_editLink = new QLineEdit(this);
    m_editLink->setObjectName("m_editLink");
    m_editLink->setStyleSheet(kLibraryFieldStyle);
    m_editLink->setPlaceholderText(QStringLiteral("serlix://lib?addr=0.0.0.0:9923?id=1714738059"));
    m_editPassword = new QLineEdit(this);
    m_editPassword->setObjectName("m_editPassword");
    m_editPassword->setStyleSheet(kLibraryFieldStyle);
    auto* toggle = new CPasswordToggle(m_editPassword, CPasswordToggle::AlwaysEditable, this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("远程地址:"), m_editLink);
    form->addRow(QStringLiteral("搜索密码:"), toggle->MakeRow(this));
    m_labelBusy = new QLabel(this);
    m_labelBusy->setObjectName("m_labelBusy");
    m_labelBusy->hide();
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_labelBusy);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CAddRemoteLibraryDialog::onOk);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CAddRemoteLibraryDialog::reject);
}

void CAddRemoteLibraryDialog::reject() {
    // Escape and the window's close button also end in reject(), so this one test keeps the dialog
    // alive while Register is still on the stack.
    if (!m_bBusy) {
        QDialog::reject();
    }
}

void CAddRemoteLibraryDialog::onOk() {
    if (m_bBusy) {
        return;
    }
    if (!Register(m_editLink->text(), m_editPassword->text())) {
        Fail();
        return;
    }
    accept();
}

// Fills the record when the remote side accepts the link's library and password.
bool CAddRemoteLibraryDialog::Register(const QString& link, const QString& typedPassword) {
    ShareLinkParts parts;
    if (!ParseShareLink(link, parts)) {
        return false;
    }
    // The typed password wins over the one in the link: with "?p=abc" in the link and "xyz" typed,
    // "xyz" is used.
    const QString password = typedPassword.isEmpty() ? parts.password : typedPassword;
    const uint id = ShareLinkId(parts.id);
    const QString address = QStringLiteral("%1:%2").arg(parts.address, parts.port);
    QString name;
    SetBusy(true, address);
    const bool accepted = CSearchMgr::Instance()->RegisterRemoteLibrary(
        address, id, ProtectLibraryPassword(password), name);
    // Busy ends before the answer is looked at, so success and failure alike leave the fields
    // enabled and the cursor restored.
    SetBusy(false);
    // The name becomes the library's title, so an acceptance that brings no name counts as a
    // failure.
    if (!accepted || name.isEmpty()) {
        return false;
    }
    m_info = LibraryInfo();
    m_info.id = id;
    m_info.remote = true;
    m_info.ip = parts.address;
    m_info.port = parts.port.toUInt();
    m_info.title = name;
    m_info.password = ProtectLibraryPassword(password);
    return true;
}

void CAddRemoteLibraryDialog::SetBusy(bool busy, const QString& address) {
    m_bBusy = busy;
    m_editLink->setEnabled(!busy);
    m_editPassword->setEnabled(!busy);
    m_buttons->setEnabled(!busy);
    m_labelBusy->setText(busy ? ListText(1481).arg(address) : QString());
    m_labelBusy->setVisible(busy);
    if (busy) {
        // Override cursors form a stack in Qt: each SetBusy(true) needs exactly one
        // SetBusy(false), or the busy cursor stays for the whole application.
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void CAddRemoteLibraryDialog::Fail() {
    QMessageBox::critical(
        parentWidget(), QStringLiteral("错误"),
        QStringLiteral("抱歉，连接远程Serlix搜索服务器失败，请检查输入的信息是否正确。"),
        QMessageBox::Ok);
    // With the whole link selected, the next paste replaces it.
    m_editLink->setFocus();
    m_editLink->selectAll();
}
