// The quick-history window's groups, paging and row actions; see the header.
// User-interface thread.
#include "MyTrack/QuickHistoryView.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "MyTrack/CustomItem.h"
#include "MyTrack/CustomTopItem.h"
#include "desktop/FileOperations.h"
#include "filetypes/FileIconHelper.h"
#include "filetypes/ListTexts.h"
#include "filetypes/Theme.h"

namespace {

// Shows history records in a tree of date groups and builds the rows in batches. AddRows sorts
// records into a pending queue per group, LoadGroup turns the front of a queue into tree rows, and
// a click on More reveals hidden rows and loads further ones. The loaded count, load target and
// visible limit are compared with positions in the tree, so they must change together with its
// rows. Deletions change the view first and then go out as delDBHistory. Closing the window
// returns the loaded rows to the queues, and AddRows has to run before they show again.
constexpr int kWidth = 600;
constexpr int kHeight = 800;
// Rows 0 to this position show at first: 31 rows.
constexpr int kFirstVisibleLimit = 30;
constexpr int kRevealStep = 50;
constexpr int kBatch = 50;
// More rows carry this string in Qt::UserRole, where a record row carries a list of four strings;
// IsMoreItem and RowField tell them apart by that.
constexpr char kMoreRole[] = "MoreBtn";

// Columns of a row of five strings.
enum Column { kId = 0, kWords = 1, kTime = 2, kName = 3, kPath = 4 };

// Set while the record just added travels into the view; LoadGroup clears it.
bool g_newRecordPending = false;

QString RowTooltip(const QStringList& fields) {
    const QString lines[] = {
        ListText(1452) + QStringLiteral(":\t") + fields[3],
        ListText(1453) + QStringLiteral(":\t") + fields[1],
        ListText(1454) + QStringLiteral(":\t") + fields[0],
        ListText(1455) + QStringLiteral(":\t") + fields[2],
    };
    QStringList joined;
    for (const QString& line : lines) {
        // File names and patterns may hold < or &, which the rich-text tooltip would read as
        // markup.
        joined << line.toHtmlEscaped();
    }
    return QStringLiteral("<pre>%1</pre>").arg(joined.join(QLatin1Char('\n')));
}

}  // namespace

CQuickHistoryView::CQuickHistoryView(QWidget* parent) : QDialog(parent) {
    setWindowTitle(ListText(1437));
    setWindowIcon(QIcon(QStringLiteral(":/ICO/Resources/history.svg")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setPlaceholderText(ListText(1438));
    m_searchEdit->setClearButtonEnabled(true);
    m_modeAction = m_searchEdit->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_tree = new QTreeWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_searchEdit);
    layout->addWidget(m_tree);
    SetFileNameMode();
    connect(m_searchEdit, &QLineEdit::textChanged, this, &CQuickHistoryView::searchContent);
    BuildTree();
    CreateGroupHeaders();
    for (int g = 0; g < kTimePeriodCount; ++g) {
        m_visibleLimit[g] = kFirstVisibleLimit;
        m_revealStep[g] = kRevealStep;
        m_loadTarget[g] = kBatch;
        m_loadBudget[g] = kBatch;
    }
    resize(kWidth, kHeight);
}

CQuickHistoryView::~CQuickHistoryView() = default;

void CQuickHistoryView::BuildTree() {
    m_tree->setColumnCount(2);
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setIndentation(20);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // Headers have no parent and More rows are told by their marker, so clicks on either do not
    // reach the row handlers.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item->parent() != nullptr && !IsMoreItem(item)) {
            ShowFileOfCurrentRow();
        }
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->parent() != nullptr && !IsMoreItem(item)) {
            OpenCurrentRow();
        }
    });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this,
            &CQuickHistoryView::ShowContextMenu);
}

void CQuickHistoryView::CreateGroupHeaders() {
    for (int g = 0; g < kTimePeriodCount; ++g) {
        auto* header = new QTreeWidgetItem(m_tree, {GetDateGroupText(g)});
        auto* widget = new CCustomTopItem(static_cast<TimePeriod>(g));
        connect(widget, &CCustomTopItem::delHistories, this, &CQuickHistoryView::delHistories);
        // The tree owns the widget from here on and deletes it along with the header.
        m_tree->setItemWidget(header, 1, widget);
        m_groupItems[g] = header;
    }
    m_tree->setCurrentItem(nullptr);
}

void CQuickHistoryView::SetNewRecordPending(bool pending) {
    g_newRecordPending = pending;
}

void CQuickHistoryView::SetNewestId(int id) {
    m_newestId = id;
}

// Takes rows from the end and leaves the list empty. The store delivers ascending IDs, so 1, 2, 3
// of one day queue up as 3, 2, 1, newest first. An empty list is useful too: every group still
// gets its LoadGroup call, which fills the tree after a reset.
void CQuickHistoryView::AddRows(HistoryRows& rows) {
    const CDateBounds bounds = CDateBounds::Now();
    while (!rows.isEmpty()) {
        Row row = rows.takeLast();
        const TimePeriod group = bounds.GroupOf(row[kTime].toLongLong());
        if (row[kId].toInt() == m_newestId) {
            // A record added later belongs before the older ones still waiting; LoadGroup looks
            // for it at the front.
            m_pendingRows[group].push_front(std::move(row));
        } else {
            m_pendingRows[group].push_back(std::move(row));
        }
    }
    for (int g = 0; g < kTimePeriodCount; ++g) {
        LoadGroup(g);
    }
    for (int g = 0; g < kTimePeriodCount; ++g) {
        SetGroupTitle(g, m_groupItems[g]->childCount() == 0);
    }
}

// Moves rows from the pending queue into the tree. A group of 120 starts with 50 rows built, of
// which positions 0 to 30 show, and a More row at position 50.
void CQuickHistoryView::LoadGroup(int g) {
    std::deque<Row>& pending = m_pendingRows[g];
    if (pending.empty()) {
        return;
    }
    // The next batch opens once the current one is used up and revealed. After the first click on
    // More that group has 50 rows loaded, a target of 50 and a limit of 51, so the target becomes
    // 100 and 50 more may be built.
    if (m_loadedCount[g] >= m_loadTarget[g] && m_visibleLimit[g] >= m_loadedCount[g]) {
        m_loadTarget[g] += kBatch;
        m_loadBudget[g] = kBatch;
    }
    const TimePeriod group = static_cast<TimePeriod>(g);
    QList<MadeRow> made;
    // Taken before counting: the batch goes behind the loaded rows and so ahead of a More row or
    // filter rows.
    int position = m_loadedCount[g];
    // The new record goes on top without using the batch budget. Count, target and limit each grow
    // by one, for example from 50, 50 and 30 to 51, 51 and 31, so the rows already showing stay
    // shown and the batch boundary holds.
    if (g_newRecordPending && pending.front()[kId].toInt() == m_newestId) {
        made << MakeRowItem(pending.front(), group);
        m_loadedRows[g].prepend(std::move(pending.front()));
        pending.pop_front();
        ++m_loadedCount[g];
        ++m_loadTarget[g];
        ++m_visibleLimit[g];
        g_newRecordPending = false;
        position = 0;
    } else {
        while (!pending.empty() && m_loadBudget[g] >= 1) {
            ++m_loadedCount[g];
            --m_loadBudget[g];
            // Built before the move below, which empties the queued row.
            made << MakeRowItem(pending.front(), group);
            m_loadedRows[g].append(std::move(pending.front()));
            pending.pop_front();
        }
    }
    InsertRows(g, position, made, m_visibleLimit[g]);
    if (!m_hasMoreRow[g] && (!pending.empty() || m_visibleLimit[g] < m_loadedCount[g])) {
        AppendMoreRow(g);
    }
}

void CQuickHistoryView::InsertRows(int g, int position, const QList<MadeRow>& made,
                                   int visibleLimit) {
    QList<QTreeWidgetItem*> items;
    for (const MadeRow& row : made) {
        items << row.first;
    }
    QTreeWidgetItem* header = m_groupItems[g];
    header->insertChildren(position, items);
    // The items have to be in the tree by now: both setItemWidget and setHidden work through the
    // view. With a limit of 30, position 30 shows and 31 is hidden; the filter passes INT_MAX to
    // show all it adds.
    for (int k = 0; k < made.size(); ++k) {
        m_tree->setItemWidget(made[k].first, 1, made[k].second);
        made[k].first->setHidden(position + k > visibleLimit);
    }
}

CQuickHistoryView::MadeRow CQuickHistoryView::MakeRowItem(const Row& row, TimePeriod group) {
    const QString fullPath =
        QDir::toNativeSeparators(QDir::cleanPath(row[kPath] + QLatin1Char('/') + row[kName]));
    const qint64 time = row[kTime].toLongLong();
    const QStringList fields = {row[kName], row[kWords], fullPath,
                                FormatLocalTime(time, "%Y/%m/%d %H:%M:%S")};
    auto* item = new QTreeWidgetItem();
    item->setIcon(0, GetFileIcon(fullPath));
    item->setText(0, row[kName]);
    item->setData(0, Qt::UserRole, fields);
    const QString tooltip = RowTooltip(fields);
    item->setToolTip(0, tooltip);
    // The widget is where the tree keeps the ID; ItemId reads it back.
    auto* widget = new CCustomItem(row[kId].toInt(), time, group);
    widget->setToolTip(tooltip);
    connect(widget, &CCustomItem::delHistory, this, qOverload<int>(&CQuickHistoryView::delHistory));
    return {item, widget};
}

// Serves both paging and the filter, so it leaves m_hasMoreRow alone; AppendMoreRow sets that for
// the paging row.
QToolButton* CQuickHistoryView::AddMoreRow(int g, int position) {
    auto* item = new QTreeWidgetItem();
    item->setData(0, Qt::UserRole, QString::fromLatin1(kMoreRole));
    item->setToolTip(0, ListText(1456));
    m_groupItems[g]->insertChild(position, item);
    auto* button = new QToolButton();
    button->setIcon(CTheme::Instance()->GetIcon(1));
    button->setToolTip(ListText(1456));
    m_tree->setItemWidget(item, 0, button);
    return button;
}

void CQuickHistoryView::AppendMoreRow(int g) {
    QToolButton* button = AddMoreRow(g, m_groupItems[g]->childCount());
    button->setStyleSheet(
        QStringLiteral("QToolButton { background-color: transparent; border: none; "
                       "margin-left: %1px; }")
            .arg(m_tree->columnWidth(1) / 2));
    connect(button, &QToolButton::clicked, this, [this, g] { OnMoreClicked(g); });
    m_hasMoreRow[g] = true;
}

void CQuickHistoryView::OnMoreClicked(int g) {
    QTreeWidgetItem* header = m_groupItems[g];
    int passed = 0;
    // The More row is a child too and is counted: with 50 rows loaded and a limit of 30, positions
    // 30 to 50 are passed and the limit becomes 51. With 100 loaded, the next click passes 51 to
    // 100 and gives 101.
    for (int p = m_visibleLimit[g]; p < header->childCount() && passed < m_revealStep[g]; ++p) {
        header->child(p)->setHidden(false);
        ++passed;
    }
    m_visibleLimit[g] += passed;
    // The first match is the paging row, since the filter adds its own More row behind it.
    for (int p = 0; p < header->childCount(); ++p) {
        if (IsMoreItem(header->child(p))) {
            delete header->takeChild(p);
            break;
        }
    }
    m_hasMoreRow[g] = false;
    LoadGroup(g);
}

void CQuickHistoryView::SetGroupTitle(int g, bool empty) {
    const QString title = GetDateGroupText(g);
    m_groupItems[g]->setText(0, empty ? title + ListText(1458) : title);
    if (auto* widget = qobject_cast<CCustomTopItem*>(m_tree->itemWidget(m_groupItems[g], 1))) {
        widget->SetEmpty(empty);
    }
}

bool CQuickHistoryView::IsMoreItem(const QTreeWidgetItem* item) {
    // A list of several strings converts to an empty string, so record rows do not match; headers
    // hold no value here at all.
    return item != nullptr && item->data(0, Qt::UserRole).toString() == QLatin1String(kMoreRole);
}

int CQuickHistoryView::ItemId(QTreeWidgetItem* item) {
    auto* widget = qobject_cast<CCustomItem*>(item->treeWidget()->itemWidget(item, 1));
    return widget != nullptr ? widget->Id() : -1;
}

// Looks at today's group alone, so an equal record of an earlier day stays. Loaded and pending
// rows together make up the group, and id is left untouched when nothing matches.
bool CQuickHistoryView::FindRecord(const QString& searchWords, const QString& name,
                                   const QString& path, int& id) {
    const auto same = [&](const Row& row) {
        return row[kWords] == searchWords && row[kName] == name && row[kPath] == path;
    };
    for (const Row& row : m_loadedRows[TP_TODAY]) {
        if (same(row)) {
            id = row[kId].toInt();
            return true;
        }
    }
    for (const Row& row : m_pendingRows[TP_TODAY]) {
        if (same(row)) {
            id = row[kId].toInt();
            return true;
        }
    }
    return false;
}

// Removes the tree row of id from group g and keeps the counters in step; false
// when the group shows no such row.
bool CQuickHistoryView::RemoveRowOfId(int g, int id) {
    QTreeWidgetItem* header = m_groupItems[g];
    for (int j = 0; j < header->childCount(); ++j) {
        if (IsMoreItem(header->child(j)) || ItemId(header->child(j)) != id) {
            continue;
        }
        m_loadedRows[g].erase(
            std::remove_if(m_loadedRows[g].begin(), m_loadedRows[g].end(),
                           [id](const Row& row) { return row[kId].toInt() == id; }),
            m_loadedRows[g].end());
        delete header->takeChild(j);
        // Rows from position m_loadedCount on are filter copies, which were not counted. The
        // target has to fall with the count: at 50 of 50 a deletion must give 49 of 49, or
        // LoadGroup would not see the batch as used up.
        if (j < m_loadedCount[g]) {
            --m_loadedCount[g];
            --m_loadTarget[g];
        }
        // Deleting position 5 under a limit of 30 moves the hidden row 31 to 30, so the limit
        // becomes 29 to match.
        if (j < m_visibleLimit[g]) {
            --m_visibleLimit[g];
        }
        if (j < header->childCount()) {
            m_tree->setCurrentItem(header->child(j));
        }
        return true;
    }
    return false;
}

void CQuickHistoryView::delHistory(int iHistoryID) {
    for (int g = 0; g < kTimePeriodCount; ++g) {
        RemoveRowOfId(g, iHistoryID);
    }
    // Pending rows are searched even after a tree row was removed, because the filter shows copies
    // of rows that stay pending.
    for (int g = 0; g < kTimePeriodCount; ++g) {
        auto& pending = m_pendingRows[g];
        const auto it = std::find_if(pending.begin(), pending.end(), [iHistoryID](const Row& row) {
            return row[kId].toInt() == iHistoryID;
        });
        if (it != pending.end()) {
            pending.erase(it);
        }
    }
    emit delDBHistory(iHistoryID);
}

void CQuickHistoryView::delHistories(TimePeriod tpDay) {
    QTreeWidgetItem* header = m_groupItems[tpDay];
    const QMessageBox::StandardButton answer =
        QMessageBox::warning(this, ListText(1447), ListText(1449).arg(header->text(0)),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    QVector<int> ids;
    // IDs live in the row widgets, so they are collected before the children are deleted. The loop
    // ends at the More row: what follows are filter copies, whose IDs come from the pending rows
    // below and would otherwise be listed twice.
    for (int j = 0; j < header->childCount() && !IsMoreItem(header->child(j)); ++j) {
        ids << ItemId(header->child(j));
    }
    qDeleteAll(header->takeChildren());
    m_loadedRows[tpDay].clear();
    // Its More row went with the other children.
    m_hasMoreRow[tpDay] = false;
    SetGroupTitle(tpDay, true);
    for (const Row& row : m_pendingRows[tpDay]) {
        ids << row[kId].toInt();
    }
    m_pendingRows[tpDay].clear();
    m_loadedCount[tpDay] = 0;
    emit delDBHistory(ids);
}

// The current row's field by key; the path only while its file exists (else a
// warning and an empty path).
QString CQuickHistoryView::RowField(const QString& field) {
    QTreeWidgetItem* item = m_tree->currentItem();
    const QStringList fields =
        item != nullptr ? item->data(0, Qt::UserRole).toStringList() : QStringList();
    if (fields.size() != 4) {
        return QString();
    }
    if (field == QLatin1String("FileName")) {
        return fields[0];
    }
    if (field == QLatin1String("Pattern")) {
        return fields[1];
    }
    if (field == QLatin1String("Date")) {
        return fields[3];
    }
    if (field != QLatin1String("Path")) {
        return QString();
    }
    if (!QFileInfo::exists(fields[2])) {
        QMessageBox::warning(nullptr, ListText(1049), ListText(1444), QMessageBox::Ok);
        return QString();
    }
    return fields[2];
}

// A file that is gone shows its warning and is not previewed.
void CQuickHistoryView::ShowFileOfCurrentRow() {
    const QString path = RowField(QStringLiteral("Path"));
    if (path.isEmpty()) {
        return;
    }
    emit msgShowFile(path, RowField(QStringLiteral("Pattern")));
}

void CQuickHistoryView::OpenCurrentRow() {
    const QString path = RowField(QStringLiteral("Path"));
    if (!path.isEmpty()) {
        UtilGui::OpenFile(path);
    }
}

int CQuickHistoryView::GroupOfHeader(const QTreeWidgetItem* header) const {
    for (int g = 0; g < kTimePeriodCount; ++g) {
        if (m_groupItems[g] == header) {
            return g;
        }
    }
    return -1;
}

// The current item decides which entries appear; pos just places the menu.
void CQuickHistoryView::ShowContextMenu(const QPoint& pos) {
    QTreeWidgetItem* current = m_tree->currentItem();
    if (IsMoreItem(current)) {
        return;
    }
    QMenu menu(this);
    if (current != nullptr && current->parent() == nullptr) {
        if (current->childCount() == 0) {
            return;
        }
        AddHeaderActions(menu, current);
    } else {
        AddRowActions(menu);
    }
    menu.exec(m_tree->viewport()->mapToGlobal(pos));
}

void CQuickHistoryView::AddRowActions(QMenu& menu) {
    menu.addAction(ListText(1303), this, [this] { OpenCurrentRow(); });
    menu.addAction(ListText(1185), this, [this] {
        const QString path = RowField(QStringLiteral("Path"));
        if (!path.isEmpty()) {
            UtilGui::ShowInFileManager(path);
        }
    });
    menu.addAction(QIcon(QStringLiteral(":/ICO/Resources/recycle.png")), ListText(1459), this,
                   [this] {
                       QTreeWidgetItem* item = m_tree->currentItem();
                       if (item != nullptr && item->parent() != nullptr) {
                           delHistory(ItemId(item));
                       }
                   });
}

// Clearing acts on this header's own group only, whatever its title.
void CQuickHistoryView::AddHeaderActions(QMenu& menu, QTreeWidgetItem* header) {
    menu.addAction(ListText(header->isExpanded() ? 1313 : 1314), this,
                   [header] { header->setExpanded(!header->isExpanded()); });
    const int g = GroupOfHeader(header);
    menu.addAction(QIcon(QStringLiteral(":/ICO/Resources/clear.png")),
                   ListText(1457).arg(header->text(0)), this,
                   [this, g] { delHistories(static_cast<TimePeriod>(g)); });
}

void CQuickHistoryView::ResetView() {
    for (int g = 0; g < kTimePeriodCount; ++g) {
        // Going backward with push_front restores the order: loaded 5, 4 and pending 3, 2 become
        // 5, 4, 3, 2.
        for (auto it = m_loadedRows[g].crbegin(); it != m_loadedRows[g].crend(); ++it) {
            m_pendingRows[g].push_front(*it);
        }
        m_loadedRows[g].clear();
        m_loadedCount[g] = 0;
        m_visibleLimit[g] = kFirstVisibleLimit;
        m_revealStep[g] = kRevealStep;
        m_loadTarget[g] = kBatch;
        m_loadBudget[g] = kBatch;
        m_hasMoreRow[g] = false;
    }
    // Deletes headers, rows and their widgets; the pointers in m_groupItems are stale until
    // CreateGroupHeaders fills them again.
    m_tree->clear();
    CreateGroupHeaders();
    resize(kWidth, kHeight);
}

bool CQuickHistoryView::event(QEvent* event) {
    // Returning here keeps QDialog's own close handling out; the window object lives on for the
    // next showing. It is hidden before the reset so the tree is not seen emptying.
    if (event->type() == QEvent::Close) {
        hide();
        ResetView();
        event->accept();
        return true;
    }
    // Minimising hides the window instead, with its rows left in place. The minimised flag is
    // cleared first so that the next showing does not start minimised.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        hide();
        return true;
    }
    return QDialog::event(event);
}
