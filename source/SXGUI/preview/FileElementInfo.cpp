// The side panes' base; see the header.
#include "preview/FileElementInfo.h"

#include <QCursor>
#include <QLocale>
#include <QMenu>

#include "filetypes/ListTexts.h"
#include "filetypes/Theme.h"
#include "preview/RichDelegate.h"

namespace {

// Text ids: the word after a group's count, and the common menu entries.
constexpr int kHitsWord = 1317;
constexpr int kCollapseAll = 1313;
constexpr int kExpandAll = 1314;
constexpr int kDeleteEntry = 1315;
// Rows of a tree are indented this far under their group.
constexpr int kIndentation = 22;

}  // namespace

CFileElementInfo::CFileElementInfo(QWidget* parent)
    : QTreeWidget(parent), parentWidget(parent), tree(this) {
    setProperty("ElementInfo", true);
    setIndentation(kIndentation);
    setUniformRowHeights(true);
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    // Without this policy the customContextMenuRequested signal connected below is not emitted.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QTreeWidget::itemActivated, this, &CFileElementInfo::onItemActivated);
    connect(this, &QWidget::customContextMenuRequested, this, &CFileElementInfo::onContextMenu);
}

void CFileElementInfo::Load(const QString&) {}

// The flag is raised by the Load override, as CFileAttribute does. While it stays false, as with
// the empty base Load, each call loads again.
void CFileElementInfo::onLoad(QString qstrText) {
    if (!loaded) {
        Load(qstrText);
    }
}

// Collapses every group, so only the one asked for ends up open. Groups match on label, row count
// and cut. The count is of rows present now: if one of 12 rows was deleted, the same 12 hits make
// a new group. A null list counts as no hits and gives a group without rows.
void CFileElementInfo::AddHits(const QString& label, bool raw, const QList<Hit>* hits, bool cut) {
    collapseAll();
    const int count = hits ? hits->size() : 0;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = topLevelItem(i);
        if (group->data(0, kGroupLabelRole).toString() == label && group->childCount() == count &&
            group->data(0, kGroupCutRole).toBool() == cut) {
            group->setExpanded(true);
            return;
        }
    }
    auto* group = new QTreeWidgetItem();
    group->setBackground(0, QBrush(QColor(232, 232, 255)));
    group->setForeground(0, QBrush(QColor(0, 0, 170)));
    group->setData(0, kGroupLabelRole, label);
    group->setData(0, kGroupRawRole, raw);
    group->setData(0, kGroupCutRole, cut);
    // The item must be in the tree before it is spanned or expanded; on a detached item both calls
    // do nothing.
    addTopLevelItem(group);
    group->setFirstColumnSpanned(true);
    group->setExpanded(true);
    UpdateGroupTitle(group);
    const QList<Hit> copy = hits ? *hits : QList<Hit>();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(copy.size());
    for (int i = 0; i < copy.size(); ++i) {
        rows << CreateHitItem(copy.at(i), i + 1);
    }
    // Mutes the widget's own signals while the rows go in, then restores the earlier state, which
    // may already have been blocked. The view still learns of the rows through its model.
    const bool blocked = blockSignals(true);
    group->addChildren(rows);
    blockSignals(blocked);
    // The title set earlier counted no rows; this one has the real number.
    UpdateGroupTitle(group);
}

// Counts the rows present at the time of the call, so it belongs after they are added. With 1200
// rows, cut, in an English locale, the count reads "1,200+".
void CFileElementInfo::UpdateGroupTitle(QTreeWidgetItem* group) {
    // A "+" tells, as the viewer's counter does, that the text holds more hits. One
    // arg call: a label (the user's pattern) holding "%2" stays as it is.
    const QString count =
        QLocale().toString(group->childCount()) +
        (group->data(0, kGroupCutRole).toBool() ? QStringLiteral("+") : QString());
    group->setText(
        0, QStringLiteral("%1 (%2 %3)")
               .arg(group->data(0, kGroupLabelRole).toString(), count, ListText(kHitsWord)));
}

QTreeWidgetItem* CFileElementInfo::CreateHitItem(const Hit& hit, int number) {
    // The 0 is an item type, not a parent: the row belongs to no tree, and the caller owns it
    // until it is added to a group.
    auto* row = new QTreeWidgetItem(0);
    row->setText(0, QString::number(number));
    row->setTextAlignment(0, Qt::AlignCenter);
    const CTheme* theme = CTheme::Instance();
    // Colours are taken from the theme when the row is made and are stored in it.
    row->setForeground(0, theme->GetColor(ThemeColorRole::PaneText));
    row->setBackground(0, theme->GetColor(ThemeColorRole::PaneBackground));
    row->setData(0, kHitStartRole, hit.start);
    row->setData(0, kHitEndRole, hit.end);
    row->setText(1, hit.snippet);
    if (!hit.context.isEmpty()) {
        row->setToolTip(1, hit.context);
    }
    return row;
}

void CFileElementInfo::SetRichColumn(int column) {
    // The view doesn't take ownership of a delegate, so the pane is made its parent.
    setItemDelegateForColumn(column, new CRichDelegate(this));
}

void CFileElementInfo::SetUpTwoColumns(int firstWidth, int firstTitleId, int secondTitleId) {
    setHeaderHidden(false);
    // The columns must exist before a width can be set on the first one.
    SetColumnCount(2);
    SetRichColumn(1);
    setColumnWidth(0, firstWidth);
    setHeaderLabels({ListText(firstTitleId), ListText(secondTitleId)});
}

void CFileElementInfo::AddCommonMenuItems(QMenu* menu, QTreeWidgetItem* item) {
    menu->addAction(ListText(kCollapseAll), this, &QTreeWidget::collapseAll, QKeySequence());
    menu->addAction(ListText(kExpandAll), this, &QTreeWidget::expandAll, QKeySequence());
    menu->addSeparator();
    if (item) {
        // The action holds the bare pointer, so the item must stay alive for as long as the menu
        // can be used.
        menu->addAction(ListText(kDeleteEntry), this, [this, item] { deleteEntry(item); });
    }
}

void CFileElementInfo::onContextMenu(const QPoint& pos) {
    QTreeWidgetItem* item = itemAt(pos);
    if (!item) {
        return;
    }
    QMenu menu(this);
    AddCommonMenuItems(&menu, item);
    menu.exec(QCursor::pos());
}

// Detaching an item from its parent or from the tree hands ownership to the caller, hence the
// explicit deletes. Deleting a group also deletes its rows. A parentless item that isn't in this
// tree has index -1 and is left alone.
void CFileElementInfo::deleteEntry(QTreeWidgetItem* item) {
    if (!item) {
        return;
    }
    if (QTreeWidgetItem* parent = item->parent()) {
        parent->removeChild(item);
        delete item;
        return;
    }
    const int index = indexOfTopLevelItem(item);
    if (index >= 0) {
        delete takeTopLevelItem(index);
    }
}

void CFileElementInfo::onItemActivated(QTreeWidgetItem* item, int) {
    // Only hit rows pass. The parent test is still needed after the child count, because a group
    // without rows has no children either.
    if (!item || item->childCount() > 0 || !item->parent()) {
        return;
    }
    emit hitActivated(true, item->data(0, kHitStartRole).toInt(),
                      item->data(0, kHitEndRole).toInt());
}
