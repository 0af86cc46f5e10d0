// The time of day of the daily index synchronisation: a time editor ("hh:mm") and
// a save button. The caller's string is written only on save, as "hh:mm", and the
// dialog then ends Accepted; closed any other way it leaves the string alone and
// ends Rejected. A string that is no time starts the editor at 00:00.
// Main thread; made on the caller's stack for one exec().
#pragma once

#include <QDialog>
#include <QString>

class QTimeEdit;

class CTimeDlg : public QDialog {
    Q_OBJECT
public:
    CTimeDlg(QString& time, QWidget* parent);

private slots:
    void onOk();

private:
    QString& m_qstrTime;
    QTimeEdit* m_timeEdit = nullptr;
};
