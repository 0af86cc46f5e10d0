// The file-type manager: which file types the index service indexes, and where.
// It lists every configured type (extension, type name, state, the number of
// files the service counted, where it is indexed), adds types (chosen from the
// discovered ones, from a sample file, from a folder scan, or by AddExts),
// edits their rules (CExtEditDlg), removes them and reloads the list. Nothing is
// written before OK; OK stores the differences (CFileTypeEdits) and reports
// through the caller's int whether it stored anything: 1 then, else 0.
//
// When a write fails (a locked or read-only store, a full disk) OK warns, naming
// the types not written, keeps their edits in the open dialog and still reports
// what it did store. Answering No to the question about new image types stores
// everything else and closes. Buttons and the Delete key reach their slots
// queued, after the click's own handling. User-interface thread; the folder scan
// and the chooser's lookup run on workers.
#pragma once

#include <QDialog>
#include <QMap>
#include <QStringList>

#include "filetypemgr/FileTypeEdits.h"

class CFolderTypeScan;
class QProgressDialog;
class QTreeWidget;
class QTreeWidgetItem;

class CExtMgrDlg : public QDialog {
    Q_OBJECT
public:
    CExtMgrDlg(QWidget* parent, int* changed);
    ~CExtMgrDlg() override;

    bool event(QEvent* event) override;

    // Selects the listed rows among exts (exact text) and removes the selection.
    void RemoveExts(const QStringList& exts);
    // Adds the types not listed (letter case ignored) and edits the selected rows.
    void AddExts(const QStringList& exts);
    // Reads the store again; unsaved edits are gone.
    void LoadFileTypes();

signals:
    void msgAddToList(QString qstrExt, QString qstrFolder, int nCount, QProgressDialog* pProgess);

private Q_SLOTS:
    void onAddType();
    void onAddFolder();
    void onSelectType();
    void onEdit();
    void onRemove();
    void onRefresh();
    void onItemClicked(QTreeWidgetItem* item, int column);
    void onOK(bool close = true);
    void onCancel();
    void onAddToList(QString qstrExt, QString qstrFolder = QString(), int nCount = 1,
                     QProgressDialog* pProgess = nullptr);

private:
    QLayout* BuildTopRow();
    void BuildList();
    QTreeWidgetItem* MakeRow(const QString& ext, int state, const QString& count,
                             const QString& rule, int ruleType);
    QTreeWidgetItem* AddRow(const QString& ext, const QString& folder);
    QTreeWidgetItem* FindRow(const QString& ext) const;
    void EditRows(const QList<QTreeWidgetItem*>& rows);
    bool AgreeToImages(const QStringList& images);
    void ConnectScan(CFolderTypeScan& scan, QProgressDialog* progress);
    QString RuleToolTip(QTreeWidgetItem* row) const;
    void ReportChanged();

    int* m_pChanged;
    QStringList m_qslUnparsable;
    QTreeWidget* m_treeTypes = nullptr;
    QMap<int, QString> m_mapStatText;
    CFileTypeEdits m_edits;
    bool m_bWritten = false;  // an OK of this dialog stored something
};
