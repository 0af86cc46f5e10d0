// Group items, bookmark rows and their merges (see the header).
#include "bookmark/BookmarkItems.h"

#include <tinyxml2.h>

#include <QDialog>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "bookmark/BookmarkFile.h"
#include "filetypes/EditingItemDelegate.h"
#include "filetypes/EditingTreeWidget.h"
#include "filetypes/FileIconHelper.h"

namespace {

using ItemsById = QHash<quint32, QList<QTreeWidgetItem*>>;

// Links tree items to the XML elements they show and merges a newly loaded tree or list into the
// shown one. Each item holds an element pointer and, except for a root built elsewhere, an id; the
// pointer changes with each load, while the id is what pairs old and new items. Both merges run in
// the same order: list the items, pair them, delete the shown ones left over, then update or copy
// in the rest. The element pointers are not owned, so the document must outlive the items' use of
// them.
quint32 ItemId(const QTreeWidgetItem* item) {
    return item->data(0, kBookmarkIdRole).toUInt();
}

// Fills a row's columns and icon from its bookmark element.
void ShowBookmark(QTreeWidgetItem* row, tinyxml2::XMLElement* bookmark) {
    const QString path = BookmarkPath(bookmark);
    row->setText(0, BookmarkElementTitle(bookmark));
    row->setText(1, QFileInfo(path).fileName());
    row->setText(2, QDir::toNativeSeparators(path));
    row->setIcon(0, GetFileIcon(path));
    row->setData(0, kBookmarkIdRole, BookmarkElementId(bookmark));
    SetItemElement(row, bookmark);
}

// The target item to pair with each source item, by id in order; null for none.
// Items are listed before anything changes: a sorted view reorders on edits.
QList<QTreeWidgetItem*> Pair(const QList<QTreeWidgetItem*>& sources,
                             const QList<QTreeWidgetItem*>& targets) {
    ItemsById byId;
    for (QTreeWidgetItem* target : targets) {
        byId[ItemId(target)] << target;
    }
    QList<QTreeWidgetItem*> paired;
    for (QTreeWidgetItem* source : sources) {
        QList<QTreeWidgetItem*>& same = byId[ItemId(source)];
        // Taking the item out of the list keeps a repeated id from being paired with the same item
        // twice.
        paired << (same.isEmpty() ? nullptr : same.takeFirst());
    }
    return paired;
}

// Deleting a group item also deletes the items below it and takes it out of its tree. Null entries
// in paired do no harm, as no target is null.
void DeleteUnpaired(const QList<QTreeWidgetItem*>& targets, const QList<QTreeWidgetItem*>& paired) {
    const QSet<QTreeWidgetItem*> kept(paired.begin(), paired.end());
    for (QTreeWidgetItem* old : targets) {
        if (!kept.contains(old)) {
            delete old;
        }
    }
}

QList<QTreeWidgetItem*> Children(QTreeWidgetItem* item) {
    QList<QTreeWidgetItem*> children;
    for (int i = 0; i < item->childCount(); ++i) {
        children << item->child(i);
    }
    return children;
}

QList<QTreeWidgetItem*> Rows(QTreeWidget* list) {
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        rows << list->topLevelItem(i);
    }
    return rows;
}

}  // namespace

// Null for a null item and for one without an element. The pointer is stored as void* and must be
// read back as void*, or the QVariant would not give it up.
tinyxml2::XMLElement* ItemElement(const QTreeWidgetItem* item) {
    return item == nullptr ? nullptr
                           : static_cast<tinyxml2::XMLElement*>(
                                 item->data(0, kBookmarkElementRole).value<void*>());
}

void SetItemElement(QTreeWidgetItem* item, tinyxml2::XMLElement* element) {
    item->setData(0, kBookmarkElementRole, QVariant::fromValue(static_cast<void*>(element)));
}

QIcon BookmarkFolderIcon() {
    // Fetched on the first call and shared afterwards. A static at file level would ask for the
    // icon before the application object exists.
    static const QIcon icon = QFileIconProvider().icon(QFileIconProvider::Folder);
    return icon;
}

QTreeWidgetItem* MakeGroupItem(QTreeWidgetItem* parent, tinyxml2::XMLElement* element) {
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, BookmarkElementTitle(element));
    item->setIcon(0, BookmarkFolderIcon());
    item->setData(0, kBookmarkIdRole, BookmarkElementId(element));
    SetItemElement(item, element);
    return item;
}

void LoadGroupItems(QTreeWidgetItem* parentItem, const tinyxml2::XMLElement* parentElement) {
    for (const tinyxml2::XMLElement* child = parentElement->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (IsBookmarkGroup(child)) {
            auto* group = const_cast<tinyxml2::XMLElement*>(child);
            LoadGroupItems(MakeGroupItem(parentItem, group), group);
        }
    }
}

// Updates target itself, then its children by id. With loaded groups 1 and 2 and shown groups 2
// and 3, group 3 is deleted, 2 is kept and merged in turn, and 1 is copied in. The two items
// passed in are taken as a pair without comparing ids, which is how the roots get matched.
void MergeGroupItems(QTreeWidgetItem* source, QTreeWidgetItem* target) {
    SetItemElement(target, ItemElement(source));
    target->setText(0, source->text(0));
    const QList<QTreeWidgetItem*> sources = Children(source);
    const QList<QTreeWidgetItem*> targets = Children(target);
    const QList<QTreeWidgetItem*> paired = Pair(sources, targets);
    DeleteUnpaired(targets, paired);
    for (int i = 0; i < sources.size(); ++i) {
        if (paired[i] == nullptr) {
            // clone copies the whole subtree with its element pointers, so the source tree can be
            // deleted afterwards.
            target->addChild(sources[i]->clone());
        } else {
            MergeGroupItems(sources[i], paired[i]);
        }
    }
}

void SetUpBookmarkWindow(QDialog* dialog, const QString& title, const QString& icon,
                         const QSize& size) {
    dialog->setWindowTitle(title);
    dialog->setWindowIcon(QIcon(icon));
    dialog->resize(size);
    // Replaces all window flags, and Qt hides a visible window when they change, so this belongs
    // before the dialog is shown.
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
}

CEditingItemDelegate* SetUpEditingView(CEditingTreeWidget* view, QObject* filter) {
    view->setUniformRowHeights(true);
    view->setFocusPolicy(Qt::StrongFocus);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* delegate = new CEditingItemDelegate(view);
    view->setItemDelegate(delegate);
    view->ForwardEditingFinished(delegate);
    // Key events arrive at the view and mouse events at its viewport, so the filter is installed
    // on both.
    view->installEventFilter(filter);
    view->viewport()->installEventFilter(filter);
    return delegate;
}

// Looks only at direct children, so bookmarks in nested groups are left out. The const_cast is
// there because items hand out a changeable element for later edits.
int LoadBookmarkItems(QTreeWidget* list, const tinyxml2::XMLElement* groupElement,
                      const QString& filter) {
    int added = 0;
    for (const tinyxml2::XMLElement* child = groupElement->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (!IsBookmark(child) ||
            !BookmarkElementTitle(child).contains(filter, Qt::CaseInsensitive)) {
            continue;
        }
        ShowBookmark(new QTreeWidgetItem(list), const_cast<tinyxml2::XMLElement*>(child));
        ++added;
    }
    return added;
}

void MergeBookmarkItems(QTreeWidget* source, QTreeWidget* target) {
    const QList<QTreeWidgetItem*> sources = Rows(source);
    const QList<QTreeWidgetItem*> targets = Rows(target);
    const QList<QTreeWidgetItem*> paired = Pair(sources, targets);
    DeleteUnpaired(targets, paired);
    for (int i = 0; i < sources.size(); ++i) {
        if (paired[i] == nullptr) {
            target->addTopLevelItem(sources[i]->clone());
        } else {
            // A kept row is refilled from the new element, not from the source row's texts, which
            // also replaces its old element pointer.
            ShowBookmark(paired[i], ItemElement(sources[i]));
        }
    }
}
