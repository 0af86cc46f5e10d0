// Chooses the folder that holds the index databases. It shows the stored index
// folder; browsing to a parent folder turns the choice into that folder plus the
// product's own folder "Serlix" (runs of slashes or backslashes collapsed to one).
// OK creates the shown folder with its missing parents and ends Accepted only when
// the shown folder, cleaned, differs from the stored one, compared letter for
// letter: browsing to the current folder's parent gives the same folder again and
// so is no change (the caller would otherwise move the index onto itself).
// Cancel and the close button end Rejected. Main thread; one exec() per instance.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

class CIndexPathDlg : public QDialog {
    Q_OBJECT
public:
    explicit CIndexPathDlg(QWidget* parent);

    QString GetPath() const;
    // The field's text for a folder the chooser answered (empty: none).
    static QString PathForChoice(const QString& chosen);

private slots:
    void onOk();
    void onCancel();
    void onBrowse();

private:
    bool IsChanged() const;

    QString m_qstrStored;
    QLineEdit* m_editPath = nullptr;
};
