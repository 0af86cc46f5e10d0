// The bookmark manager (see the header).
#include "bookmark/BookmarkManagerDialog.h"

#include <tinyxml2.h>

#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

#include "bookmark/BookmarkFile.h"
#include "bookmark/BookmarkItems.h"
#include "filetypes/EditingItemDelegate.h"
#include "filetypes/EditingTreeWidget.h"
#include "filetypes/ListTexts.h"

namespace {

// Shows a group tree beside the bookmarks of the current group and passes edits to a store, which
// is written only when the user confirms. LoadBookmarks reads the file and merges it into both
// views; after that, a change of the current group refills the list through ShowCurrentGroup.
// Renames from both views end in onRename, and deletions come from the menus or the Delete key.
// Items and rows point into the store's document, so whatever removes elements must also remove
// the items that show them.
constexpr int kTitleText = 1355;
constexpr int kPathText = 1356;
constexpr int kGroupText = 1357;
constexpr int kOkText = 1359;
constexpr int kCancelText = 1070;
constexpr int kNewGroupText = 1363;
constexpr int kFilterText = 1366;
constexpr int kLocationText = 1367;
constexpr int kDeleteTitle = 1049;
constexpr int kDeleteBookmarksText = 1368;  // %1 the number of rows
constexpr int kOpenText = 1369;
constexpr int kRenameText = 1370;
constexpr int kDeleteText = 1371;
constexpr int kGroupStretch = 30;
constexpr int kListStretch = 70;
// Titles get the most room at first; the path takes the rest.
constexpr int kTitleWidth = 180;
constexpr int kFileNameWidth = 130;

// The type is tested first, because the cast holds only for key events.
bool IsDeleteRelease(QEvent* event) {
    return event->type() == QEvent::KeyRelease &&
           static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete;
}

}  // namespace

// m_groups copies the tree pointer when it is constructed, so m_treeGroup must be initialised
// before it. BuildLayout comes before the connects, as it creates the buttons and the filter box
// they use.
CBookmarkManagerDialog::CBookmarkManagerDialog(QWidget* parent)
    : QDialog(parent),
      m_treeBookmark(new CEditingTreeWidget(this)),
      m_treeGroup(new CEditingTreeWidget(this)),
      m_store(this),
      m_groups(m_treeGroup, m_store) {
    SetUpBookmarkWindow(this, QStringLiteral("Bookmark Manager"),
                        QStringLiteral(":/ICO/Resources/bookmark_manager.png"), QSize(650, 450));
    BuildLayout();
    SetupGroupTree();
    SetupList();
    connect(m_btnOk, &QPushButton::clicked, this, &CBookmarkManagerDialog::onSave);
    connect(m_btnCancel, &QPushButton::clicked, this, &CBookmarkManagerDialog::onCancel);
    connect(m_editFilter, &QLineEdit::textChanged, this, &CBookmarkManagerDialog::onFilter);
}

CBookmarkManagerDialog::~CBookmarkManagerDialog() = default;

void CBookmarkManagerDialog::BuildLayout() {
    m_editFilter = new QLineEdit(this);
    m_editFilter->setObjectName(QStringLiteral("m_editFilter"));
    auto* filterRow = new QHBoxLayout();
    filterRow->addStretch();
    filterRow->addWidget(new QLabel(ListText(kFilterText), this));
    filterRow->addWidget(m_editFilter);
    m_splitter = new QSplitter(this);
    m_splitter->setContentsMargins(2, 0, 2, 0);
    // The order of adding fixes the splitter indexes used below: 0 is the group tree, 1 the list.
    m_splitter->addWidget(m_treeGroup);
    m_splitter->addWidget(m_treeBookmark);
    m_splitter->setStretchFactor(0, kGroupStretch);
    m_splitter->setStretchFactor(1, kListStretch);
    auto* viewRow = new QHBoxLayout();
    viewRow->setContentsMargins(0, 0, 0, 0);
    viewRow->setSpacing(0);
    viewRow->addWidget(m_splitter);
    m_btnOk = new QPushButton(ListText(kOkText), this);
    m_btnCancel = new QPushButton(ListText(kCancelText), this);
    // As the default button, Cancel also answers Enter pressed in the filter box, so that key does
    // not save by accident.
    m_btnCancel->setDefault(true);
    m_btnCancel->setAutoDefault(true);
    auto* buttonRow = new QHBoxLayout();
    buttonRow->addStretch();
    buttonRow->addWidget(m_btnOk);
    buttonRow->addWidget(m_btnCancel);
    auto* column = new QVBoxLayout(this);
    column->addLayout(filterRow);
    column->addLayout(viewRow);
    column->addLayout(buttonRow);
    m_btnCancel->setFocus();
}

void CBookmarkManagerDialog::SetupView(CEditingTreeWidget* view) {
    CEditingItemDelegate* delegate = SetUpEditingView(view, this);
    // An editor closed without a commit ends the rename too.
    connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this] { m_bEditing = false; });
    connect(view, &CEditingTreeWidget::editingFinished, this, &CBookmarkManagerDialog::onRename);
    // Both views report here; onCurrentItemChanged tells them apart by the item's tree.
    connect(view, &QTreeWidget::currentItemChanged, this,
            &CBookmarkManagerDialog::onCurrentItemChanged);
}

void CBookmarkManagerDialog::SetupGroupTree() {
    m_treeGroup->setObjectName(QStringLiteral("m_treeGroup"));
    m_treeGroup->setColumnCount(1);
    m_treeGroup->setHeaderLabels({ListText(kGroupText)});
    SetupView(m_treeGroup);
    // Sorting affects only the view. The document keeps its own order, and items may move when
    // their titles change.
    m_treeGroup->setSortingEnabled(true);
    m_treeGroup->sortByColumn(0, Qt::AscendingOrder);
    connect(m_treeGroup, &QTreeWidget::customContextMenuRequested, this,
            &CBookmarkManagerDialog::onContextMenuGroup);
}

void CBookmarkManagerDialog::SetupList() {
    m_treeBookmark->setObjectName(QStringLiteral("m_treeBookmark"));
    // The rows have no children, so the list needs no room for branches.
    m_treeBookmark->setIndentation(0);
    m_treeBookmark->setColumnCount(3);
    m_treeBookmark->setHeaderLabels(
        {ListText(kTitleText), ListText(kPathText), ListText(kLocationText)});
    m_treeBookmark->header()->setStretchLastSection(true);
    m_treeBookmark->setColumnWidth(0, kTitleWidth);
    m_treeBookmark->setColumnWidth(1, kFileNameWidth);
    // Lets onDelBookmark remove several rows at once.
    m_treeBookmark->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_treeBookmark->setSelectionBehavior(QAbstractItemView::SelectRows);
    SetupView(m_treeBookmark);
    m_treeBookmark->setSortingEnabled(true);
    m_treeBookmark->sortByColumn(0, Qt::AscendingOrder);
    connect(m_treeBookmark, &QTreeWidget::customContextMenuRequested, this,
            &CBookmarkManagerDialog::onContextMenuBookmark);
    connect(m_treeBookmark, &QTreeWidget::itemDoubleClicked, this,
            &CBookmarkManagerDialog::onBookmarkDoubleClicked);
}

bool CBookmarkManagerDialog::LoadBookmarks() {
    // Without the blockers, a change of the current item in Refresh would run ShowCurrentGroup,
    // which clears the list and with it the rows and selection that the merge below is meant to
    // keep.
    const QSignalBlocker groupBlocker(m_treeGroup);
    const QSignalBlocker listBlocker(m_treeBookmark);
    m_store.Load();
    // Must follow Load directly, since the group items still point into the earlier document until
    // they are merged.
    m_groups.Refresh();
    QTreeWidgetItem* current = m_treeGroup->currentItem();
    if (current == nullptr) {
        m_treeBookmark->clear();
        return true;
    }
    // A list that is never shown, used only as the merge source. It is loaded without the filter
    // so that rows hidden at the moment are kept too. If rows 10 and 11 are shown and the file now
    // holds 11 and 12, then 10 is deleted, 11 stays as it is on screen and 12 is copied in.
    QTreeWidget loaded;
    loaded.setColumnCount(3);
    LoadBookmarkItems(&loaded, ItemElement(current), QString());
    MergeBookmarkItems(&loaded, m_treeBookmark);
    // Runs last, because copied rows come in visible and kept ones may have a new title.
    onFilter();
    return true;
}

// Rebuilds the list from nothing, so selection is lost, unlike in LoadBookmarks. Without a current
// group ItemElement gives null and the list stays empty. New rows start visible, hence the filter
// at the end.
void CBookmarkManagerDialog::ShowCurrentGroup() {
    m_treeBookmark->clear();
    if (tinyxml2::XMLElement* group = ItemElement(m_treeGroup->currentItem())) {
        LoadBookmarkItems(m_treeBookmark, group, QString());
    }
    onFilter();
}

void CBookmarkManagerDialog::onCurrentItemChanged(QTreeWidgetItem* current,
                                                  QTreeWidgetItem* previous) {
    Q_UNUSED(previous);
    if (current != nullptr && current->treeWidget() == m_treeGroup) {
        ShowCurrentGroup();
    }
}

// Hides rows instead of removing them, so clearing the box brings them back without a reload. Only
// the title counts: "rep" keeps "Report [alpha]" but not a row that has it just in its path.
void CBookmarkManagerDialog::onFilter() {
    const QString filter = m_editFilter->text();
    for (int row = 0; row < m_treeBookmark->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_treeBookmark->topLevelItem(row);
        item->setHidden(!filter.isEmpty() && !item->text(0).contains(filter, Qt::CaseInsensitive));
    }
}

void CBookmarkManagerDialog::onSave() {
    // When saving fails the dialog stays open with the edits still in it.
    if (m_store.Save()) {
        accept();
    }
}

void CBookmarkManagerDialog::onCancel() {
    // Cancel is ignored while the store reports a save in progress.
    if (!m_store.IsSaving()) {
        reject();
    }
}

void CBookmarkManagerDialog::onAddGroup() {
    // A throwaway item supplies Qt's default flags. The editable flag is added because AddGroup
    // opens the editor at once.
    const Qt::ItemFlags defaults = QTreeWidgetItem().flags();
    m_groups.AddGroup(ListText(kNewGroupText), defaults | Qt::ItemIsEditable);
}

void CBookmarkManagerDialog::onDelGroup() {
    if (m_groups.DeleteCurrent()) {
        // Deleting the root's content leaves the root current, so no signal would refresh the
        // list, and its rows would still point to deleted elements.
        ShowCurrentGroup();
    }
}

void CBookmarkManagerDialog::onDelBookmark() {
    // A copy of the selection, so deleting rows does not disturb the loop below.
    const QList<QTreeWidgetItem*> rows = m_treeBookmark->selectedItems();
    if (rows.isEmpty()) {
        return;
    }
    const QMessageBox::StandardButton answer = QMessageBox::warning(
        this, ListText(kDeleteTitle), ListText(kDeleteBookmarksText).arg(rows.size()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    for (QTreeWidgetItem* row : rows) {
        // The element is deleted through the row's pointer, so this has to come before the row
        // goes.
        m_store.Delete(ItemElement(row));
        delete row;
    }
}

void CBookmarkManagerDialog::StartRename(QTreeWidgetItem* item) {
    // Set before the editor opens, so that releasing Delete while typing edits the title and does
    // not delete the item.
    m_bEditing = true;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->treeWidget()->editItem(item, 0);
}

void CBookmarkManagerDialog::onContextMenuGroup(const QPoint& point) {
    // The braces fill MenuActions in its field order: add, rename, remove. They live until
    // ShowMenu returns, which is after the menu has closed.
    m_groups.ShowMenu(
        point, {[this] { onAddGroup(); }, [this](QTreeWidgetItem* item) { StartRename(item); },
                [this] { onDelGroup(); }});
}

void CBookmarkManagerDialog::onContextMenuBookmark(const QPoint& point) {
    QTreeWidgetItem* row = m_treeBookmark->itemAt(point);
    if (row == nullptr) {
        return;
    }
    // onDelBookmark works on the selection, not on this row, so the row is made current, which
    // selects it as well.
    m_treeBookmark->setCurrentItem(row);
    QMenu menu(m_treeBookmark);
    menu.addAction(ListText(kOpenText), [this, row] { onBookmarkDoubleClicked(row, 0); });
    menu.addAction(ListText(kRenameText), [this, row] { StartRename(row); });
    menu.addAction(ListText(kDeleteText), this, &CBookmarkManagerDialog::onDelBookmark);
    menu.exec(QCursor::pos());
}

void CBookmarkManagerDialog::onRename(QTreeWidgetItem* item, int col) {
    Q_UNUSED(col);
    m_store.Rename(item);
    m_bEditing = false;
}

void CBookmarkManagerDialog::onBookmarkDoubleClicked(QTreeWidgetItem* item, int col) {
    Q_UNUSED(col);
    // The menu calls this directly as well as the double-click signal; items of the group tree
    // have no file to show.
    if (item == nullptr || item->treeWidget() == m_treeGroup) {
        return;
    }
    if (const tinyxml2::XMLElement* bookmark = ItemElement(item)) {
        emit msgShowFile(BookmarkPath(bookmark), int(BookmarkPos(bookmark)));
    }
}

// Tests the viewport and not the whole view, so the header and the scroll bars do not count.
bool CBookmarkManagerDialog::PointerOver(const QWidget* viewport) const {
    return viewport->rect().contains(viewport->mapFromGlobal(QCursor::pos()));
}

// The view under the mouse pointer decides what Delete removes, not the one with the focus; with
// the pointer over neither, nothing is deleted. The event is passed on in each case, so the views
// still get their keys.
bool CBookmarkManagerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (IsDeleteRelease(event) && !m_bEditing) {
        if (PointerOver(m_treeGroup->viewport())) {
            onDelGroup();
        } else if (PointerOver(m_treeBookmark->viewport())) {
            onDelBookmark();
        }
    }
    return QDialog::eventFilter(watched, event);
}
