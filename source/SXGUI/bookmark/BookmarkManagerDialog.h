// The bookmark manager: a modeless window with the group tree (sorted by title) on
// the left and the bookmarks filed directly in the current group on the right, a
// filter over their titles, in-place renaming, deletion of groups and bookmarks,
// and opening a bookmark, which it announces with msgShowFile. One per process,
// made by the main window on first use; each opening reloads the bookmark file.
// OK writes this opening's edits into the file as it then is (so what the add
// dialog saved meanwhile stays) and hides the window; a failed write is told and
// the window stays open with its edits. UI thread.
#pragma once

#include <QDialog>
#include <QString>

#include "bookmark/BookmarkGroups.h"
#include "bookmark/BookmarkStore.h"

class CEditingTreeWidget;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTreeWidgetItem;

class CBookmarkManagerDialog : public QDialog {
    Q_OBJECT

public:
    explicit CBookmarkManagerDialog(QWidget* parent);
    ~CBookmarkManagerDialog() override;

    // Reloads the file and refreshes the group tree and the list; always true.
    bool LoadBookmarks();

signals:
    // A bookmark is to be opened: its path and its position in the preview.
    void msgShowFile(QString qstrFile, int nPos);

public slots:
    void onSave();
    void onCancel();
    void onAddGroup();
    void onDelGroup();
    void onDelBookmark();
    void onFilter();
    void onContextMenuGroup(const QPoint& point);
    void onContextMenuBookmark(const QPoint& point);
    void onRename(QTreeWidgetItem* item, int col);
    void onBookmarkDoubleClicked(QTreeWidgetItem* item, int col);
    void onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void SetupGroupTree();
    void SetupList();
    void SetupView(CEditingTreeWidget* view);
    // Lists the bookmarks of the current group again, filtered.
    void ShowCurrentGroup();
    void StartRename(QTreeWidgetItem* item);
    bool PointerOver(const QWidget* viewport) const;

    bool m_bEditing = false;
    QLineEdit* m_editFilter = nullptr;
    QSplitter* m_splitter = nullptr;
    CEditingTreeWidget* m_treeBookmark;
    CEditingTreeWidget* m_treeGroup;
    CBookmarkStore m_store;
    CBookmarkGroups m_groups;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
};
