// The index path dialog (see IndexPathDlg.h).
#include "window/IndexPathDlg.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "desktop/FolderChooser.h"
#include "filetypes/ListTexts.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

namespace {

constexpr char kProductFolder[] = "Serlix";

}  // namespace

CIndexPathDlg::CIndexPathDlg(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle(ListText(1180));
    resize(550, 100);
    // The stored folder is both the first text of the field and the baseline IsChanged compares
    // with, so m_qstrStored must keep this value while the dialog is open.
    GetSettingValue(QString::fromLatin1(kSettingIndexDir), m_qstrStored);
    auto* label = new QLabel(ListText(1182), this);
    label->setWordWrap(true);
    m_editPath = new QLineEdit(m_qstrStored, this);
    m_editPath->setObjectName(QStringLiteral("path"));
    // Read-only, so the text is either the stored folder or a result of PathForChoice; nothing
    // typed by hand reaches onOk.
    m_editPath->setReadOnly(true);
    m_editPath->setMinimumHeight(22);
    auto* browse =
        new QPushButton(QIcon(QStringLiteral(":/ICO/Resources/browse_32.png")), QString(), this);
    browse->setObjectName(QStringLiteral("browse"));
    auto* ok = new QPushButton(ListText(1069), this);
    ok->setObjectName(QStringLiteral("ok"));
    auto* cancel = new QPushButton(ListText(1070), this);
    cancel->setFocus();
    auto* column = new QVBoxLayout(this);
    column->addWidget(label);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_editPath, 1);
    pathRow->addWidget(browse);
    column->addLayout(pathRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CIndexPathDlg::onOk, Qt::QueuedConnection);
    connect(browse, &QPushButton::clicked, this, &CIndexPathDlg::onBrowse, Qt::QueuedConnection);
    connect(cancel, &QPushButton::clicked, this, &CIndexPathDlg::onCancel, Qt::QueuedConnection);
}

QString CIndexPathDlg::GetPath() const {
    return m_editPath->text();
}

QString CIndexPathDlg::PathForChoice(const QString& chosen) {
    if (chosen.isEmpty()) {
        return QString();
    }
    const QString joined = chosen + QDir::separator() + QLatin1String(kProductFolder);
    // Collapsing the runs matters when a drive root is chosen, since it already ends in a
    // separator: "D:\" joined with the product folder gives "D:\\Serlix", which becomes
    // "D:\Serlix".
    static const QRegularExpression kRepeatedSeparators(QStringLiteral("[\\\\/]{2,}"));
    return QString(joined).replace(kRepeatedSeparators, QString(QDir::separator()));
}

// Both paths are cleaned first, so a trailing or doubled separator alone does not count as a
// change. An empty field is never a change, which makes OK end Rejected when no folder is stored
// and none was chosen.
bool CIndexPathDlg::IsChanged() const {
    const QString shown = GetPath();
    return !shown.isEmpty() && QDir::cleanPath(shown) != QDir::cleanPath(m_qstrStored);
}

void CIndexPathDlg::onBrowse() {
    const QString chosen = QDir::toNativeSeparators(
        UtilGui::GetExistingDirectory(nullptr, QString(), QString(), QFileDialog::ShowDirsOnly));
    // A cancelled chooser answers an empty string; the folder shown before then stays.
    if (!chosen.isEmpty()) {
        m_editPath->setText(PathForChoice(chosen));
    }
}

void CIndexPathDlg::onOk() {
    // Runs before the change check, so an unchanged folder that has gone missing is created again
    // too. The empty case is left out because there is no path to create.
    if (!GetPath().isEmpty()) {
        QDir().mkpath(GetPath());
    }
    if (IsChanged()) {
        accept();
    } else {
        reject();
    }
}

void CIndexPathDlg::onCancel() {
    reject();
}
