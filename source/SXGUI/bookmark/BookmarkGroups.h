// The group tree of a bookmark dialog and what both dialogs do with it: show the
// groups of the dialog's document (the root item is made by the first load and
// kept, later loads are merged into it), add a group below the current one, rename
// one in place, delete one after asking, and the tree's context menu. The dialog
// owns the tree, the store and this object. UI thread.
#pragma once

#include <QString>
#include <Qt>
#include <functional>

class CBookmarkStore;
class CEditingTreeWidget;
class QPoint;
class QTreeWidgetItem;
class QWidget;

namespace tinyxml2 {
class XMLElement;
}

class CBookmarkGroups {
public:
    CBookmarkGroups(CEditingTreeWidget* tree, CBookmarkStore& store);

    QTreeWidgetItem* RootItem() const { return m_root; }
    // The element of the current item; the root's when none is current.
    tinyxml2::XMLElement* CurrentElement() const;

    // Shows the store's (just loaded) document: the first time as a new tree, then
    // merged into the shown one; the root is expanded and current when nothing is.
    void Refresh();
    // A new group below the current item (expanded first), or below the root, titled
    // title, with the item flags given, made current and opened for renaming.
    QTreeWidgetItem* AddGroup(const QString& title, Qt::ItemFlags flags);
    // Asks, then deletes the current group with all it holds (the root: everything
    // in it, the root stays); true when something was deleted.
    bool DeleteCurrent();
    // Makes item editable and opens its editor.
    void StartRename(QTreeWidgetItem* item);

    // The tree's menu at point: add, and for an item under point (made current)
    // that is not the root, rename and delete. Runs modally at the mouse pointer.
    struct MenuActions {
        std::function<void()> add;
        std::function<void(QTreeWidgetItem*)> rename;
        std::function<void()> remove;
    };
    void ShowMenu(const QPoint& point, const MenuActions& actions);

private:
    CEditingTreeWidget* m_tree;
    CBookmarkStore& m_store;
    QTreeWidgetItem* m_root = nullptr;
};
