// The add-bookmark dialog: names a new bookmark of the document shown in the
// preview (its position in the preview kept), files it under a group of the group
// tree, and adds, renames and deletes groups. One per process, made by the main
// window on first use; each opening reloads the bookmark file (LoadBookmarks),
// SetBookmark fills the fields, exec() runs it. OK writes the new bookmark and this
// opening's group edits into the file as it then is; a failed write is told and
// the dialog stays open with its edits. UI thread.
#pragma once

#include <QDialog>
#include <QString>

#include "bookmark/BookmarkGroups.h"
#include "bookmark/BookmarkStore.h"

class CEditingTreeWidget;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

class CBookmarkDialog : public QDialog {
    Q_OBJECT

public:
    explicit CBookmarkDialog(QWidget* parent);
    ~CBookmarkDialog() override;

    // Reloads the file and refreshes the group tree; always true.
    bool LoadBookmarks();
    // Prepares a new bookmark of file at pos: title "<base name> [<pattern>]".
    void SetBookmark(const QString& file, int pos, const QString& pattern);

public slots:
    void onAccepted();
    void onRejected();
    void onAddGroup();
    void onDelGroup();
    void onRename(QTreeWidgetItem* item, int col);
    void onContextMenu(const QPoint& point);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void SetupTree();

    QLineEdit* m_editTitle = nullptr;
    QLineEdit* m_editPath = nullptr;
    QLineEdit* m_editPos = nullptr;
    QString m_qstrFile;
    CEditingTreeWidget* m_treeGroup;
    CBookmarkStore m_store;
    CBookmarkGroups m_groups;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnAddGroup = nullptr;
    QPushButton* m_btnDelGroup = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
