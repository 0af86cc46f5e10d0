// The font family of the search program's user interface: a font chooser and a
// save button. The caller's string gets the chosen family only on save, and the
// dialog then ends Accepted; closed any other way it leaves the string alone and
// ends Rejected. Main thread; made on the caller's stack for one exec().
#pragma once

#include <QDialog>
#include <QString>

class QFontComboBox;

class CFontConfigDlg : public QDialog {
    Q_OBJECT
public:
    CFontConfigDlg(QString& family, QWidget* parent);

private slots:
    void onOk();

private:
    QString& m_qstrFamily;
    QFontComboBox* m_fontCombo = nullptr;
};
