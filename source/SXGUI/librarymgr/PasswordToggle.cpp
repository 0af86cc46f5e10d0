// The show/hide button of a password field; see the header.
#include "librarymgr/PasswordToggle.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "filetypes/Theme.h"
#include "front/MsgLoopGlobal.h"
#include "librarymgr/LibraryLook.h"

// Switches a password field between hidden and clear text. Both the constructor and a click go
// through Apply, which changes the field and then redraws the icon; a theme change only redraws
// it.
CPasswordToggle::CPasswordToggle(QLineEdit* field, Mode mode, QWidget* parent)
    : QObject(parent), m_pField(field), m_pButton(new QPushButton(parent)), m_mode(mode) {
    m_pButton->setObjectName("m_btnShowPassword");
    m_pButton->setFixedSize(22, 22);
    m_pButton->setStyleSheet(kLibraryFlatButtonStyle);
    m_pButton->setFocusPolicy(Qt::NoFocus);
    Apply(false);
    connect(m_pButton, &QPushButton::clicked, this, &CPasswordToggle::Toggle);
    connect(CMsgLoopGlobal::Instance(), &CMsgLoopGlobal::msgThemeChanged, this,
            &CPasswordToggle::DrawIcon);
}

// The field's echo mode is the only record of the state, so the icon and the next click can't
// disagree with it.
bool CPasswordToggle::IsShown() const {
    return m_pField->echoMode() == QLineEdit::Normal;
}

void CPasswordToggle::Toggle() {
    Apply(!IsShown());
}

// Adding them to the layout makes the field and the button children of the row, which then owns
// them.
QWidget* CPasswordToggle::MakeRow(QWidget* parent) const {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pField);
    layout->addWidget(m_pButton);
    return row;
}

void CPasswordToggle::Apply(bool shown) {
    const QSignalBlocker blocker(m_pField);
    m_pField->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    if (m_mode == ReadOnlyWhileHidden) {
        m_pField->setReadOnly(!shown);
    }
    // Must follow setEchoMode, since the icon is chosen from the field's current mode.
    DrawIcon();
}

void CPasswordToggle::DrawIcon() {
    m_pButton->setIcon(CTheme::Instance()->GetIcon(IsShown() ? PasswordShown : PasswordHidden));
}
