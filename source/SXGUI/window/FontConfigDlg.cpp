// The font dialog (see FontConfigDlg.h).
#include "window/FontConfigDlg.h"

#include <QFontComboBox>

#include "window/SettingDialogLayout.h"

namespace {

constexpr int kMinimumWidth = 450;
constexpr int kSaveMaximumWidth = 120;

}  // namespace

// The dialog keeps a reference to family, not a copy, so the caller's string must outlive it.
CFontConfigDlg::CFontConfigDlg(QString& family, QWidget* parent)
    : QDialog(parent), m_qstrFamily(family) {
    setWindowTitle(QStringLiteral(" "));
    setWindowIcon(QIcon(QStringLiteral(":/ICO/Resources/font.png")));
    setMinimumWidth(kMinimumWidth);
    m_fontCombo = new QFontComboBox(this);
    m_fontCombo->setCurrentText(family);
    QPushButton* save = LayOutSettingDialog(this, 1350, m_fontCombo);
    save->setMaximumWidth(kSaveMaximumWidth);
    // Queued, so the dialog closes from the event loop, after the button has finished handling its
    // click.
    connect(save, &QPushButton::clicked, this, &CFontConfigDlg::onOk, Qt::QueuedConnection);
}

void CFontConfigDlg::onOk() {
    // Written before accept(), so the new family is in place when exec() returns to the caller.
    m_qstrFamily = m_fontCombo->currentFont().family();
    accept();
}
