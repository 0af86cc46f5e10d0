// The tree items of the bookmark dialogs: group items (the root and its groups, in
// the group trees of both dialogs) and bookmark rows (the manager's list), each
// holding its element of the dialog's document and its id, and how a shown tree is
// brought up to date with a freshly loaded one.
//
// The merges keep the items the user sees (expansion, current item, selection) and
// point them at the new elements; each kept item also takes the loaded title (and a
// row its path), which is what the file holds. Items are paired by id; where ids
// repeat (files written elsewhere), the n-th item of an id in the new tree pairs
// with the n-th of that id in the shown one. No item is left pointing into the
// discarded document: the unpaired shown items are deleted, the unpaired new ones
// copied in. UI thread.
#pragma once

#include <QIcon>
#include <QString>
#include <Qt>
#include <QtGlobal>

class CEditingItemDelegate;
class CEditingTreeWidget;
class QDialog;
class QObject;
class QSize;
class QTreeWidget;
class QTreeWidgetItem;

namespace tinyxml2 {
class XMLElement;
}

// The element of an item (in the dialog's own document) and its id.
inline constexpr int kBookmarkElementRole = Qt::UserRole + 5;
inline constexpr int kBookmarkIdRole = Qt::UserRole + 6;

tinyxml2::XMLElement* ItemElement(const QTreeWidgetItem* item);
void SetItemElement(QTreeWidgetItem* item, tinyxml2::XMLElement* element);

// The platform's folder icon, shown by groups and the root.
QIcon BookmarkFolderIcon();

// A new group item for element below parent (which may be null): its title, id,
// element and the folder icon.
QTreeWidgetItem* MakeGroupItem(QTreeWidgetItem* parent, tinyxml2::XMLElement* element);

// Adds to parentItem an item for every group below parentElement, nested.
void LoadGroupItems(QTreeWidgetItem* parentItem, const tinyxml2::XMLElement* parentElement);
// Brings target (shown) up to date with source (freshly loaded); see the top.
void MergeGroupItems(QTreeWidgetItem* source, QTreeWidgetItem* target);

// The frame both dialogs share: title, icon (a resource path), size, and a dialog
// with minimize, maximize and close buttons.
void SetUpBookmarkWindow(QDialog* dialog, const QString& title, const QString& icon,
                         const QSize& size);
// A view renamed in place: uniform rows, strong focus, its own menu, a row editor
// whose commits the view reports, filter watching the view and its viewport.
CEditingItemDelegate* SetUpEditingView(CEditingTreeWidget* view, QObject* filter);

// Appends to list a row for every bookmark directly in groupElement whose title
// contains filter (ignoring case; all when it is empty); returns their number.
int LoadBookmarkItems(QTreeWidget* list, const tinyxml2::XMLElement* groupElement,
                      const QString& filter);
// Brings the rows of target (shown) up to date with those of source; see the top.
void MergeBookmarkItems(QTreeWidget* source, QTreeWidget* target);
