// The extension chooser: the extensions the index service met and could read,
// not yet configured, on the left; the chosen ones on the right. Buttons and
// double-clicks move rows, both lists sort in descending order of their text, a
// filter field (Ctrl+F) narrows the left list in any letter case. The left list
// is filled in two steps: FillAvailable looks the extensions and their type names
// up on a worker thread, AppendAvailable then makes the rows on the
// user-interface thread. While the lookup runs the dialog ignores every event but
// Resize and Close. User-interface thread, but for FillAvailable.
#pragma once

#include <QAtomicInt>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>

class QDialogButtonBox;
class QLineEdit;
class QListWidget;
class QShortcut;
class QToolButton;

class CExtSelectDlg : public QDialog {
    Q_OBJECT
public:
    explicit CExtSelectDlg(QWidget* parent);
    ~CExtSelectDlg() override;

    // Worker thread: the discovered readable extensions not configured, with their
    // display texts "type name (extension)". Touches no widget.
    void FillAvailable();
    // User-interface thread, after FillAvailable: appends their rows to the left
    // list and sorts it.
    void AppendAvailable();
    // The chosen extensions, in the right list's order; empty unless accepted.
    QStringList& GetSelected() { return m_qslSelected; }

public Q_SLOTS:
    void accept() override;

private Q_SLOTS:
    void filter(const QString& text);
    void moveToRight();
    void moveToLeft();
    void moveItem(QListWidget* from, QListWidget* to);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void BuildLayout();

    QAtomicInt m_nBusy;
    QStringList m_qslSelected;
    QList<QPair<QString, QString>> m_found;  // extension, display text
    QShortcut* m_pFilterShortcut = nullptr;
    QListWidget* m_listAvailable = nullptr;
    QListWidget* m_listSelected = nullptr;
    QLineEdit* m_editFilter = nullptr;
    QToolButton* m_btnRight = nullptr;
    QToolButton* m_btnLeft = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
