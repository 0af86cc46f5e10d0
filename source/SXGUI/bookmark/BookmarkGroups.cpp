// The shared group-tree behaviour of the bookmark dialogs (see the header).
#include "bookmark/BookmarkGroups.h"

#include <tinyxml2.h>

#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <memory>

#include "bookmark/BookmarkFile.h"
#include "bookmark/BookmarkItems.h"
#include "bookmark/BookmarkStore.h"
#include "filetypes/EditingTreeWidget.h"
#include "filetypes/ListTexts.h"

namespace {

// Keeps a tree widget of groups in step with the document held by the store. Each item carries a
// pointer to its element, so a change goes to the store through that pointer and is then made in
// the tree. After the store has loaded a new document, Refresh must run before the items are used
// again, since until then they point to elements of the earlier one. The root item is created by
// the first Refresh, and AddGroup falls back on it.
constexpr int kDeleteTitle = 1049;
constexpr int kDeleteGroupText = 1362;  // %1 the group's title
constexpr int kAddGroupText = 1363;
constexpr int kRenameText = 1364;
constexpr int kDeleteText = 1365;

}  // namespace

CBookmarkGroups::CBookmarkGroups(CEditingTreeWidget* tree, CBookmarkStore& store)
    : m_tree(tree), m_store(store) {}

tinyxml2::XMLElement* CBookmarkGroups::CurrentElement() const {
    tinyxml2::XMLElement* element = ItemElement(m_tree->currentItem());
    return element != nullptr ? element : m_store.Root();
}

void CBookmarkGroups::Refresh() {
    tinyxml2::XMLElement* root = m_store.Root();
    // The new tree is built detached from the view. The first time the view takes it over; later
    // it only serves as the source of a merge and is deleted on return.
    std::unique_ptr<QTreeWidgetItem> loaded(new QTreeWidgetItem());
    loaded->setText(0, BookmarkElementTitle(root));
    loaded->setIcon(0, BookmarkFolderIcon());
    SetItemElement(loaded.get(), root);
    LoadGroupItems(loaded.get(), root);
    if (m_root == nullptr) {
        m_root = loaded.release();
        m_tree->insertTopLevelItem(0, m_root);
    } else {
        MergeGroupItems(loaded.get(), m_root);
    }
    m_root->setExpanded(true);
    if (m_tree->currentItem() == nullptr) {
        m_tree->setCurrentItem(m_root);
    }
}

QTreeWidgetItem* CBookmarkGroups::AddGroup(const QString& title, Qt::ItemFlags flags) {
    QTreeWidgetItem* parent = m_tree->currentItem();
    if (parent == nullptr) {
        parent = m_root;
    }
    parent->setExpanded(true);
    tinyxml2::XMLElement* group = m_store.AddGroup(ItemElement(parent), title);
    QTreeWidgetItem* item = MakeGroupItem(parent, group);
    // Set before editItem, which opens no editor on an item without Qt::ItemIsEditable.
    item->setFlags(flags);
    m_tree->setCurrentItem(item);
    m_tree->editItem(item, 0);
    return item;
}

bool CBookmarkGroups::DeleteCurrent() {
    QTreeWidgetItem* item = m_tree->currentItem();
    if (item == nullptr) {
        return false;
    }
    const QMessageBox::StandardButton answer = QMessageBox::warning(
        m_tree->window(), ListText(kDeleteTitle), ListText(kDeleteGroupText).arg(item->text(0)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return false;
    }
    // The element goes first, while the item still holds its pointer. The items below would then
    // point to deleted elements, so they are deleted right after.
    m_store.Delete(ItemElement(item));
    // The root item must outlive this, because m_root is kept for later loads; only its children
    // are removed.
    if (item == m_root) {
        qDeleteAll(m_root->takeChildren());
    } else {
        delete item;
    }
    return true;
}

void CBookmarkGroups::StartRename(QTreeWidgetItem* item) {
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_tree->editItem(item, 0);
}

void CBookmarkGroups::ShowMenu(const QPoint& point, const MenuActions& actions) {
    QMenu menu(m_tree);
    menu.addAction(ListText(kAddGroupText), actions.add);
    QTreeWidgetItem* item = m_tree->itemAt(point);
    if (item != nullptr) {
        // The remove action works on the current item, so the item under the pointer has to become
        // current before the menu runs.
        m_tree->setCurrentItem(item);
        if (item != m_root) {
            // Capturing actions by reference is enough, as the menu runs and ends within this
            // call. The root gets a delete entry but no rename.
            menu.addAction(ListText(kRenameText), [&actions, item] { actions.rename(item); });
        }
        menu.addAction(ListText(kDeleteText), actions.remove);
    }
    menu.exec(QCursor::pos());
}
