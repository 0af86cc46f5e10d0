// The time-of-day dialog (see TimeDlg.h).
#include "window/TimeDlg.h"

#include <QTime>
#include <QTimeEdit>

#include "window/SettingDialogLayout.h"

namespace {

// Edits a time of day kept as text, using one format for display, parsing and writing back. The
// caller's string is held by reference, so it has to outlive the dialog.
constexpr char kTimeFormat[] = "hh:mm";
constexpr int kMinimumWidth = 280;
constexpr int kSaveMaximumWidth = 120;

}  // namespace

CTimeDlg::CTimeDlg(QString& time, QWidget* parent) : QDialog(parent), m_qstrTime(time) {
    setWindowTitle(QStringLiteral("Sync at"));
    setMinimumWidth(kMinimumWidth);
    m_timeEdit = new QTimeEdit(this);
    m_timeEdit->setDisplayFormat(QString::fromLatin1(kTimeFormat));
    const QTime parsed = QTime::fromString(time, QString::fromLatin1(kTimeFormat));
    // Text such as "25:00" parses to an invalid time and takes the midnight branch.
    m_timeEdit->setTime(parsed.isValid() ? parsed : QTime(0, 0));
    QPushButton* save = LayOutSettingDialog(this, 1460, m_timeEdit);
    save->setMaximumWidth(kSaveMaximumWidth);
    // Queued, so onOk runs from the event loop after the button has finished handling the click.
    connect(save, &QPushButton::clicked, this, &CTimeDlg::onOk, Qt::QueuedConnection);
}

void CTimeDlg::onOk() {
    m_qstrTime = m_timeEdit->time().toString(QString::fromLatin1(kTimeFormat));
    accept();
}
