// The library manager's list; see the header.
#include "librarymgr/LibraryList.h"

#include <tinyxml2.h>

#include <QCursor>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPair>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "filetypes/EditingItemDelegate.h"
#include "filetypes/EditingTreeWidget.h"
#include "filetypes/ListTexts.h"
#include "filetypes/Theme.h"
#include "library/LibraryFile.h"
#include "librarymgr/AddRemoteLibraryDialog.h"
#include "librarymgr/LibraryLook.h"

namespace {

using IdOrdinal = QPair<uint, int>;

// Lets a new item be renamed at once. Items made by FillLibraryTree keep Qt's default flags, which
// do not include editing; the context menu adds it to them when needed.
constexpr Qt::ItemFlags kNewItemFlags =
    Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;

// Element names are compared without regard to case, so "Library" counts as well.
bool IsLibraryElement(const tinyxml2::XMLElement* element) {
    return QString::fromUtf8(element->Name()).compare("library", Qt::CaseInsensitive) == 0;
}

// Each element's position among the elements of its id, in document order.
QHash<const tinyxml2::XMLElement*, int> Ordinals(tinyxml2::XMLElement* root) {
    QHash<uint, int> seen;
    QHash<const tinyxml2::XMLElement*, int> ordinals;
    for (tinyxml2::XMLElement* element : CLibraryList::LibraryElements(root)) {
        // A missing counter starts at 0 and is raised after use: ids 7, 9, 7 get the ordinals 0,
        // 0, 1.
        ordinals.insert(element, seen[element->UnsignedAttribute("id", 0)]++);
    }
    return ordinals;
}

// The item holds the element's address as an integer, not a share in it. It is valid only while
// the element is in the document; an item without the data gives null.
tinyxml2::XMLElement* ElementOf(const QTreeWidgetItem* item) {
    return reinterpret_cast<tinyxml2::XMLElement*>(
        item->data(0, CLibraryList::LibraryElementRole).toLongLong());
}

// Identifies a library across reloads: ids may repeat, and element addresses differ once the
// document is read anew, but the id with its ordinal is unique within one document.
IdOrdinal KeyOf(const QTreeWidgetItem* item) {
    return {item->data(0, CLibraryList::LibraryIdRole).toUInt(),
            item->data(0, CLibraryList::LibraryOrdinalRole).toInt()};
}

// A remote library "Docs" on host "pc1" reads "Docs@pc1". onRename relies on this form when it
// takes the host off again.
QString ItemText(const LibraryInfo& info) {
    return info.remote ? QStringLiteral("%1@%2").arg(info.title, info.ip) : info.title;
}

// Leaves the ordinal unset, since it depends on the other elements; FillLibraryTree sets it itself
// and AddNewItem leaves it to RenumberItems.
void SetItem(QTreeWidgetItem* item, const LibraryInfo& info, tinyxml2::XMLElement* element) {
    item->setText(0, ItemText(info));
    item->setIcon(0, CLibraryList::ItemIcon(info.remote, info.share));
    item->setData(0, CLibraryList::LibraryIdRole, info.id);
    item->setData(0, CLibraryList::LibraryElementRole, reinterpret_cast<qlonglong>(element));
}

// Copies text, icon and the three data roles but not the flags, so an item already made editable
// stays so after a reload.
void CopyItem(const QTreeWidgetItem* from, QTreeWidgetItem* to) {
    to->setText(0, from->text(0));
    to->setIcon(0, from->icon(0));
    for (int role : {CLibraryList::LibraryIdRole, CLibraryList::LibraryElementRole,
                     CLibraryList::LibraryOrdinalRole}) {
        to->setData(0, role, from->data(0, role));
    }
}

}  // namespace

QIcon CLibraryList::ItemIcon(bool remote, bool share) {
    const int role = remote ? RemoteLibrary : share ? SharedLibrary : LocalLibrary;
    return CTheme::Instance()->GetIcon(role);
}

// An embedded child, like the detail pane. The delegate's end of editing is forwarded through the
// tree and arrives in onRename, while a change of the current item arrives in onCurrentItemChanged
// and goes out as msgNewLib.
CLibraryList::CLibraryList(QWidget* parent) : QDialog(parent, Qt::Widget) {
    m_treeLibrary = new CEditingTreeWidget(this);
    m_treeLibrary->setObjectName("m_treeLibrary");
    m_treeLibrary->setColumnCount(1);
    m_treeLibrary->setHeaderLabels({QStringLiteral("资料库列表")});
    m_treeLibrary->setSortingEnabled(true);
    // Rows are sorted by their shown text, so a row number says nothing about the position in the
    // document; elements are found through the item data instead.
    m_treeLibrary->sortByColumn(0, Qt::AscendingOrder);
    m_treeLibrary->setIndentation(1);
    m_treeLibrary->setUniformRowHeights(true);
    m_treeLibrary->setFocusPolicy(Qt::StrongFocus);
    m_treeLibrary->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* delegate = new CEditingItemDelegate(m_treeLibrary);
    m_treeLibrary->setItemDelegate(delegate);
    m_treeLibrary->ForwardEditingFinished(delegate);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_treeLibrary);
    layout->addWidget(BuildButtons());
    connect(m_treeLibrary, &QTreeWidget::customContextMenuRequested, this,
            &CLibraryList::onContextMenu);
    connect(m_treeLibrary, &CEditingTreeWidget::editingFinished, this, &CLibraryList::onRename);
    connect(m_treeLibrary, &QTreeWidget::currentItemChanged, this,
            &CLibraryList::onCurrentItemChanged);
}

QWidget* CLibraryList::BuildButtons() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_btnAdd = new QToolButton(row);
    m_btnAdd->setObjectName("m_btnAddLibrary");
    m_btnAdd->setIcon(QIcon(QStringLiteral(":/ICO/Resources/add.svg")));
    m_btnAdd->setStyleSheet("QToolButton { border-style: flat; background: transparent;}");
    m_btnAdd->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_btnAdd);
    connect(menu->addAction(QStringLiteral("新建本地资料库")), &QAction::triggered, this,
            &CLibraryList::onAddLibrary);
    connect(menu->addAction(QStringLiteral("新建远程资料库")), &QAction::triggered, this,
            &CLibraryList::onAddLibraryRemote);
    m_btnAdd->setMenu(menu);
    // The icons are bound by position, so these indexes must follow the order of the addAction
    // calls above.
    CTheme::Bind(menu->actions().at(0), LocalLibrary);
    CTheme::Bind(menu->actions().at(1), RemoteLibrary);
    m_btnRemove = new QPushButton(row);
    m_btnRemove->setObjectName("m_btnRemoveLibrary");
    m_btnRemove->setFixedSize(22, 22);
    CTheme::Bind(m_btnRemove, RemoveEntry);
    m_btnRemove->setStyleSheet(kLibraryFlatButtonStyle);
    connect(m_btnRemove, &QPushButton::clicked, this, &CLibraryList::onDelLibrary);
    layout->addWidget(m_btnAdd);
    layout->addWidget(m_btnRemove);
    layout->addStretch();
    return row;
}

QTreeWidget* CLibraryList::Tree() const {
    return m_treeLibrary;
}

// When an id occurs more than once, this gives the first match in display order; ItemOfElement
// tells such libraries apart.
QTreeWidgetItem* CLibraryList::ItemOfId(uint id) const {
    for (int i = 0; i < m_treeLibrary->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_treeLibrary->topLevelItem(i);
        if (item->data(0, LibraryIdRole).toUInt() == id) {
            return item;
        }
    }
    return nullptr;
}

QTreeWidgetItem* CLibraryList::ItemOfElement(const tinyxml2::XMLElement* element) const {
    for (int i = 0; i < m_treeLibrary->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_treeLibrary->topLevelItem(i);
        if (ElementOf(item) == element) {
            return item;
        }
    }
    return nullptr;
}

// An element without an item leaves the selection alone. A real change of the current item also
// emits msgNewLib, through onCurrentItemChanged.
void CLibraryList::SelectElement(const tinyxml2::XMLElement* element) {
    if (QTreeWidgetItem* item = ItemOfElement(element)) {
        m_treeLibrary->setCurrentItem(item);
    }
}

QList<tinyxml2::XMLElement*> CLibraryList::LibraryElements(tinyxml2::XMLElement* root) {
    QList<tinyxml2::XMLElement*> elements;
    // Only direct children of the root are considered. A null root gives an empty list, so
    // Reload(nullptr) empties the tree.
    for (tinyxml2::XMLElement* element = root == nullptr ? nullptr : root->FirstChildElement();
         element != nullptr; element = element->NextSiblingElement()) {
        if (IsLibraryElement(element)) {
            elements << element;
        }
    }
    return elements;
}

// Builds a hidden tree from the document and merges it into the visible one, so that surviving
// items remain the same objects and keep their selection. The root is remembered for later edits
// but not owned. After the document is replaced this must run before the items are used again,
// because they still hold the old element addresses.
void CLibraryList::Reload(tinyxml2::XMLElement* root) {
    m_pRoot = root;
    QTreeWidget fresh;
    FillLibraryTree(&fresh, root);
    SyncLibraryTree(&fresh, m_treeLibrary);
}

int CLibraryList::FillLibraryTree(QTreeWidget* tree, tinyxml2::XMLElement* root) {
    const QHash<const tinyxml2::XMLElement*, int> ordinals = Ordinals(root);
    int made = 0;
    for (tinyxml2::XMLElement* element : LibraryElements(root)) {
        LibraryInfo info;
        ReadLibraryElement(info, element);
        auto* item = new QTreeWidgetItem(tree);
        SetItem(item, info, element);
        item->setData(0, LibraryOrdinalRole, ordinals.value(element));
        ++made;
    }
    return made;
}

void CLibraryList::SyncLibraryTree(QTreeWidget* fresh, QTreeWidget* shown) {
    // Deleting the current item would otherwise emit currentItemChanged, and msgNewLib with it,
    // while some items still carry old addresses.
    const QSignalBlocker blocker(shown);
    QHash<IdOrdinal, QTreeWidgetItem*> unpaired;
    for (int i = 0; i < fresh->topLevelItemCount(); ++i) {
        unpaired.insert(KeyOf(fresh->topLevelItem(i)), fresh->topLevelItem(i));
    }
    // Goes backwards, so that deleting a row shifts only rows already handled.
    for (int i = shown->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = shown->topLevelItem(i);
        // take() also removes the entry, so what remains after the loop is exactly what has no
        // shown item yet. Shown (7,0), (9,0) against fresh (7,0), (7,1): 9 is deleted, the first 7
        // is updated, and (7,1) is left to be added.
        QTreeWidgetItem* match = unpaired.take(KeyOf(item));
        if (match == nullptr) {
            delete item;
            continue;
        }
        CopyItem(match, item);
    }
    // Walks the tree and not the hash, whose order is arbitrary. The items are copied because the
    // fresh tree deletes its own when Reload ends.
    for (int i = 0; i < fresh->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = fresh->topLevelItem(i);
        if (unpaired.contains(KeyOf(item))) {
            CopyItem(item, new QTreeWidgetItem(shown));
        }
    }
}

// Needed after each addition or deletion, so that the keys match what the next Reload computes.
// With two libraries of id 7, deleting the first turns the second's ordinal from 1 into 0. An item
// whose element is not under the root gets -1.
void CLibraryList::RenumberItems() {
    const QHash<const tinyxml2::XMLElement*, int> ordinals = Ordinals(m_pRoot);
    for (int i = 0; i < m_treeLibrary->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_treeLibrary->topLevelItem(i);
        item->setData(0, LibraryOrdinalRole, ordinals.value(ElementOf(item), -1));
    }
}

// Appends the element to the document first, because the item stores its address. m_pRoot must not
// be null, which both callers check.
QTreeWidgetItem* CLibraryList::AddNewItem(const LibraryInfo& info) {
    auto* item = new QTreeWidgetItem;
    SetItem(item, info, AppendLibraryElement(m_pRoot, info));
    item->setFlags(kNewItemFlags);
    m_treeLibrary->addTopLevelItem(item);
    RenumberItems();
    return item;
}

void CLibraryList::onAddLibrary() {
    if (m_pRoot == nullptr) {
        return;
    }
    LibraryInfo info;
    // The search starts from the current time in seconds, a ten-digit number at present, and ten
    // digits are what ParseShareLink expects of an id.
    info.id = NextFreeLibraryId(m_pRoot, uint(QDateTime::currentSecsSinceEpoch()));
    info.title = QStringLiteral("New Library");
    QTreeWidgetItem* item = AddNewItem(info);
    // Made current before editing starts, so listeners get msgNewLib for the new library first;
    // the end of the edit then goes through onRename.
    m_treeLibrary->setCurrentItem(item);
    m_treeLibrary->editItem(item, 0);
}

void CLibraryList::onAddLibraryRemote() {
    if (m_pRoot == nullptr) {
        return;
    }
    // The record is complete only when the dialog was accepted; after a cancel nothing has touched
    // the document.
    CAddRemoteLibraryDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        AddNewItem(dialog.Library());
    }
}

void CLibraryList::onDelLibrary() {
    QTreeWidgetItem* item = m_treeLibrary->currentItem();
    if (item == nullptr) {
        return;
    }
    // No is the default button, so pressing Enter straight away keeps the library.
    const QMessageBox::StandardButton answer = QMessageBox::warning(
        this, ListText(1049), QStringLiteral("您确定要删除资料库\"%1\"吗？").arg(item->text(0)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    // Read now, because the item that holds the address is deleted before the element.
    tinyxml2::XMLElement* element = ElementOf(item);
    // The item goes first, so nothing shows the element once it is deleted.
    delete item;
    // Frees the element, so any pointer to it is dangling from here on.
    m_pRoot->DeleteChild(element);
    RenumberItems();
    if (m_treeLibrary->topLevelItemCount() > 0) {
        m_treeLibrary->setCurrentItem(m_treeLibrary->topLevelItem(0));
    }
    // Sent last, when tree and document agree again. After the last library goes,
    // onCurrentItemChanged emits nothing for a null item, so the count of 0 is how a listener
    // learns that the list is empty.
    emit msgLibCount(m_treeLibrary->topLevelItemCount());
}

void CLibraryList::onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* /*previous*/) {
    if (current != nullptr) {
        emit msgNewLib(current->data(0, LibraryElementRole).toLongLong());
    }
}

// Takes the edited text as the new title, writes it to the element, and rebuilds the shown text
// from it.
void CLibraryList::onRename(QTreeWidgetItem* item, int /*nCol*/) {
    tinyxml2::XMLElement* element = ElementOf(item);
    if (element == nullptr) {
        return;
    }
    LibraryInfo info;
    ReadLibraryElement(info, element);
    QString title = item->text(0);
    // The host after "@" is only shown; an edit that kept it renames the title.
    const QString suffix = QStringLiteral("@") + info.ip;
    // For host "pc1", the edits "Papers@pc1" and "Papers" both store "Papers" and show
    // "Papers@pc1". A local library keeps its text whole, even with an "@" in it.
    if (info.remote && title.endsWith(suffix)) {
        title.chop(suffix.size());
    }
    element->SetAttribute("title", title.toUtf8().constData());
    info.title = title;
    {
        // Blocked so that putting the host back does not make the tree report another change.
        const QSignalBlocker blocker(m_treeLibrary);
        item->setText(0, ItemText(info));
    }
    QTreeWidgetItem* current = m_treeLibrary->currentItem();
    if (current != nullptr && ElementOf(current) != nullptr) {
        // Carries the title of the current library, which need not be the one just renamed,
        // because listeners show the current one.
        emit msgLibTitleChange(QString::fromUtf8(ElementOf(current)->Attribute("title")));
    }
}

void CLibraryList::onContextMenu(const QPoint& pos) {
    QMenu menu(this);
    connect(menu.addAction(ListText(1363)), &QAction::triggered, this, &CLibraryList::onAddLibrary);
    QTreeWidgetItem* item = m_treeLibrary->itemAt(pos);
    if (item != nullptr) {
        // onDelLibrary works on the current item, so the row under the pointer has to become
        // current before the menu opens.
        m_treeLibrary->setCurrentItem(item);
        connect(menu.addAction(ListText(1364)), &QAction::triggered, this, [this, item] {
            // Items loaded from the document lack this flag, and without it editItem would open no
            // editor.
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            m_treeLibrary->editItem(item, 0);
        });
        connect(menu.addAction(ListText(1365)), &QAction::triggered, this,
                &CLibraryList::onDelLibrary);
    }
    // exec() returns only when the menu has closed, so the menu can live on the stack and the
    // captured item is used while it runs.
    menu.exec(QCursor::pos());
}
