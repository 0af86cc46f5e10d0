// The extension edit dialog: where files of one or more file types are indexed.
// It shows the index rule of the first row handed in (all folders, only the
// listed folders, or everywhere except the listed folders) with its folder list;
// OK adds each folder's form under its device's main mount point, refuses "only
// the listed folders" without a folder, and writes the new rule (column 0,
// Qt::UserRole + 3, as stored text) and its description (column 4) into every
// row whose rule differs, raising the caller's flag. The rows belong to the file
// type manager; saving them is its business. User-interface thread.
#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

class CExtEditDlg : public QDialog {
    Q_OBJECT
public:
    // items holds at least one row; *changed becomes true when a row is rewritten.
    CExtEditDlg(QWidget* parent, const QList<QTreeWidgetItem*>& items, bool* changed);
    ~CExtEditDlg() override;

    // A summary cut before its last comma and, beyond 32 characters, shortened in
    // the middle to 31 of its characters around "...".
    static QString ShortSummary(const QString& summary);

private Q_SLOTS:
    void onAdd();
    void onRemove();
    void onOK();
    void onCancel();

private:
    void BuildWidgets(const QString& extSummary);
    void ShowFirstRule();
    void AddFolderRow(const QString& folder);

    bool* m_pChanged;
    int m_ruleType = 0;
    QStringList m_qslFolders;
    QRadioButton* m_radioInclude = nullptr;
    QRadioButton* m_radioExclude = nullptr;
    QRadioButton* m_radioAll = nullptr;
    QButtonGroup* m_group = nullptr;
    QTreeWidget* m_treeFolders = nullptr;
    QList<QTreeWidgetItem*> m_items;
};
