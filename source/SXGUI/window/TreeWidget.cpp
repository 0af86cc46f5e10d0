// Rows are made on the UI thread from the pending hits, appended to the list at
// once (sorting is off while a search delivers, so they keep their order), with
// painting off and signals blocked during a tick. Archive rows and container rows
// are found again by file id, so members of one archive share one parent row.
#include "window/TreeWidget.h"

#include <iterator>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QElapsedTimer>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMutexLocker>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <thread>

#include "analytics/GAnalytics.h"
#include "core/AppPath.h"
#include "filetypes/FileIconHelper.h"
#include "filetypes/ListTexts.h"
#include "filetypes/TreeWidgetSortItem.h"
#include "front/MsgLoopGlobal.h"
#include "settings/SettingAccess.h"
#include "window/AutoBusyUi.h"
#include "window/FileTime.h"
#include "window/ResultExport.h"
#include "window/ResultListHost.h"
#include "window/ResultLookup.h"
#include "window/SearchMgrLookup.h"

namespace {

// Made once per process: every new row starts with it until it is first painted.
const QIcon& GenericIcon() {
    // Being local, the icon is made at the first row and not at program load, when no application
    // object exists yet.
    static const QIcon icon = QFileIconProvider().icon(QFileIconProvider::File);
    return icon;
}

constexpr int kAlignCentre = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr int kAlignRight = Qt::AlignRight | Qt::AlignVCenter;
// Rows are made in chunks of this many, for at most one slice of time per turn of
// the event loop (each row asks the index for its path, time and size).
constexpr int kGenChunkRows = 50;
// In milliseconds. The clock is read after each chunk, so a slice can run over by the time one
// chunk takes.
constexpr qint64 kGenSliceMs = 30;

}  // namespace

CTreeWidget::CTreeWidget(QWidget* parent, IResultListHost* host)
    : QTreeWidget(parent),
      m_nBusy(0),
      m_pMainWindow(parent),
      m_pHost(host),
      m_pScrollBar(verticalScrollBar()),
      m_pGenTimer(new QTimer(this)) {
    // The labels stand in column order, and RowTexts has to give its texts in the same order. The
    // score column has a label but is hidden by SetupView.
    m_qslHeaderLabels << ListText(1003) << ListText(1006) << ListText(1004) << ListText(1005)
                      << ListText(1007) << QStringLiteral("Score");
    SetupView();
    connect(m_pGenTimer, &QTimer::timeout, this, qOverload<>(&CTreeWidget::onGenItems));
    m_pGenTimer->start(kGenIntervalMs);
    // Queued, so that rows are added after the scroll bar has finished its own change; adding them
    // alters the range of that same bar.
    connect(m_pScrollBar, &QScrollBar::valueChanged, this, &CTreeWidget::onSliderChanged,
            Qt::QueuedConnection);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &CTreeWidget::onItemDoubleClicked);
    installEventFilter(this);
}

CTreeWidget::~CTreeWidget() = default;

void CTreeWidget::SetupView() {
    setHeaderLabels(m_qslHeaderLabels);
    headerItem()->setTextAlignment(ColSize, kAlignRight);
    // A flat list needs no indentation; GenMemberItem switches it on with the first archive member
    // and ClearResults switches it off again.
    setIndentation(0);
    setUniformRowHeights(true);
    setFocusPolicy(Qt::StrongFocus);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setExpandsOnDoubleClick(false);
    header()->resizeSection(ColName, 260);
    // The time has a fixed shape: its column shows it whole.
    const int timeWidth = fontMetrics().horizontalAdvance(QStringLiteral("8888/88/88 88:88:88"));
    // With a text 130 pixels wide and a header margin of 4, the column becomes 130 + 8 + 12 = 150
    // pixels wide.
    header()->resizeSection(ColTime,
                            timeWidth + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin) + 12);
    QFont font = header()->font();
    font.setWeight(QFont::Bold);
    header()->setFont(font);
    setColumnHidden(ColScore, true);
    sortByColumn(ColScore, Qt::DescendingOrder);
}

void CTreeWidget::SetSearchMgr(CSearchMgr* mgr) {
    // A null manager also removes the lookup. Until a new one is set, GenItem makes no new rows
    // and the export returns false.
    SetLookup(mgr ? std::make_unique<CSearchMgrLookup>(mgr) : nullptr);
}

void CTreeWidget::SetLookup(std::unique_ptr<IResultLookup> lookup) {
    m_pLookup = std::move(lookup);
}

void CTreeWidget::AddRows(const QList<CSearchHit>& rows) {
    // Only the list is touched under the lock and no widget is, so the delivering side does not
    // have to be the UI thread.
    QMutexLocker lock(&m_mutexRows);
    m_listPending.append(rows);
}

int CTreeWidget::TakeRows(QList<CSearchHit>& rows) {
    QMutexLocker lock(&m_mutexRows);
    // Replaces what the caller's list held. Hits taken this way do not enter m_listTaken, so
    // CopyHits and the export no longer see them.
    rows = m_listPending;
    m_listPending.clear();
    return rows.size();
}

void CTreeWidget::CopyHits(QList<CSearchHit>& pending, QList<CSearchHit>& taken) {
    // Both lists are copied under one lock. TakePending moves hits between them under the same
    // lock, so a hit on its way is seen in exactly one of the two.
    QMutexLocker lock(&m_mutexRows);
    pending = m_listPending;
    taken = m_listTaken;
}

bool CTreeWidget::ExportToXlsx(const QString& path, const QString& pattern, const QString& /*dir*/,
                               int /*searchType*/, bool /*inverse*/) {
    QList<CSearchHit> hits;
    QList<CSearchHit> taken;
    CopyHits(hits, taken);
    // Hits that have no row yet are exported too, not just what the list displays.
    hits += taken;
    return m_pLookup != nullptr && CResultExport::Run(this, *m_pLookup, hits, path, pattern);
}

void CTreeWidget::SetStatus(const quint32& status) {
    // Status 0 is the end of the search; another value marks it as running. IsTimerDone needs the
    // end, because an empty pending list alone may only mean that the next hits are still to come.
    m_bSearchEnded = (status == 0);
}

bool CTreeWidget::IsGenTimerActive() const {
    return m_pGenTimer->isActive();
}

// Moves up to limit hits of the tick's share (up to 1000 rows in the list, or nGen)
// from pending to the taken list, in order.
int CTreeWidget::TakePending(int nGen, int limit, QList<CSearchHit>& batch) {
    QMutexLocker lock(&m_mutexRows);
    // With 990 top-level rows, nGen -1 and a limit of 50, room is 10 and at most 10 hits move.
    // With 1000 rows and nGen 200, room is 200 and the limit cuts it to 50. Rows inside archives
    // do not count towards topLevelItemCount. The outer qMax keeps n at 0 when the list is already
    // over its maximum.
    const int room = qMax(kMaxTimerRows - topLevelItemCount(), nGen);
    const int n = qMax(0, qMin(qMin(room, limit), m_listPending.size()));
    batch = m_listPending.mid(0, n);
    m_listPending.erase(m_listPending.begin(), m_listPending.begin() + n);
    m_listTaken.append(batch);
    return n;
}

// The timer has nothing more to do once the list holds its rows, or the search has
// ended with every hit taken.
bool CTreeWidget::IsTimerDone() {
    if (topLevelItemCount() >= kMaxTimerRows) {
        return true;
    }
    QMutexLocker lock(&m_mutexRows);
    return m_bSearchEnded && m_listPending.isEmpty();
}

void CTreeWidget::onGenItems() {
    onGenItems(-1);
}

void CTreeWidget::onGenItems(const int& nGen) {
    m_bGenContinues = false;
    // Only the timer's own share stops at the row maximum; a scroll step passes a positive nGen
    // and goes beyond it. After this stop, ClearResults is what starts the timer again.
    if (nGen < 0 && IsTimerDone()) {
        m_pGenTimer->stop();
        return;
    }
    // A call that arrives while rows are being made gives up instead of waiting; on the same
    // thread, waiting for the lock would never end.
    if (!HasPending() || !m_mutexGen.tryLock()) {
        return;
    }
    const int left = GenSlice(nGen);
    m_mutexGen.unlock();
    if (left != 0) {
        // The rest of the share once the events that waited meanwhile have run.
        m_bGenContinues = true;
        // With this as its context object, the call is dropped when the widget is destroyed first.
        QTimer::singleShot(0, this, [this, left] { onGenItems(left); });
    }
}

// Makes the rows of a tick's share (nGen < 0: the timer's; else a scroll step's
// nGen rows, or up to 1000 rows in the list when that is more) in chunks, for at
// most one slice of time, so that the window keeps painting and answering while
// 1000 rows are made. Returns the share still to make, 0 when it is made.
int CTreeWidget::GenSlice(int nGen) {
    CAutoBusyUi busy(&m_nBusy, this);
    QElapsedTimer clock;
    clock.start();
    // A negative share means "up to the row maximum" and is passed on unchanged; TakePending then
    // works out the room anew for each chunk.
    int share = nGen < 0 ? nGen : qMax(kMaxTimerRows - topLevelItemCount(), nGen);
    int made = 0;
    const bool wereBlocked = blockSignals(true);
    do {
        QList<CSearchHit> batch;
        made = TakePending(share, kGenChunkRows, batch);
        // The batch is a copy, so the row lock is free during the slow index lookups and new hits
        // can be added meanwhile.
        for (const CSearchHit& hit : batch) {
            GenItem(hit.extra, hit.fileId, hit.score);
        }
        // A share of 200 goes to 150 after a full chunk of 50 and is used up after four such
        // chunks. At least one chunk is made before the clock is looked at, so each slice makes
        // progress.
        share = share < 0 ? share : share - made;
    } while (made > 0 && share != 0 && clock.elapsed() < kGenSliceMs);
    // Restores the earlier state instead of simply unblocking, in case a caller had blocked the
    // signals already.
    blockSignals(wereBlocked);
    return made > 0 && share != 0 && HasPending() ? share : 0;
}

void CTreeWidget::onShow() {
    onGenItems(-1);
}

bool CTreeWidget::HasPending() {
    QMutexLocker lock(&m_mutexRows);
    return !m_listPending.isEmpty();
}

void CTreeWidget::onSliderChanged(const int& value) {
    if (!HasPending()) {
        return;
    }
    const int maximum = m_pScrollBar->maximum();
    // Rows are added only within the last fifth of the range. At a maximum of 1000, value 790
    // gives 0.21 and does nothing, while 810 gives 0.19 and adds a step. The first test also
    // prevents a division by zero when nothing can scroll.
    if (maximum <= 0 || float(maximum - value) / float(maximum) >= 0.2f) {
        return;
    }
    if (!m_mutexScroll.tryLock()) {
        return;
    }
    const bool sorting = isSortingEnabled();
    // With sorting on, each new row would be put in its sorted place one by one; switched off, the
    // rows are appended, and switching it on again sorts them together.
    setSortingEnabled(false);
    onGenItems(kScrollStepRows);
    setSortingEnabled(sorting);
    m_mutexScroll.unlock();
}

void CTreeWidget::ClearResults() {
    CAutoBusyUi busy(&m_nBusy, this);
    QMutexLocker lock(&m_mutexRows);
    m_listPending.clear();
    m_listTaken.clear();
    // The map holds bare pointers to rows that clear() deletes below, so it has to be emptied with
    // them, or GenItem would find a deleted row for the next search.
    m_mapContainers.clear();
    // Left true, this would make the first tick find an ended search with nothing pending and stop
    // the timer before a hit arrives.
    m_bSearchEnded = false;
    clear();
    setSortingEnabled(false);
    sortByColumn(ColScore, Qt::DescendingOrder);
    // The timer may have stopped during the last search, so it is started anew.
    m_pGenTimer->start(kGenIntervalMs);
    setIndentation(0);
}

void CTreeWidget::SortByScore() {
    sortByColumn(ColScore, Qt::DescendingOrder);
}

QString CTreeWidget::ColumnSettingName(int column) {
    static const char* const kNames[] = {"ResultColumnTime", "ResultColumnFolder",
                                         "ResultColumnType", "ResultColumnSize"};
    // The names are indexed from ColTime, so the four columns have to stay consecutive and in this
    // order. The name and score columns have no setting and give an empty text.
    if (column < ColTime || column > ColSize) {
        return QString();
    }
    return QString::fromLatin1(kNames[column - ColTime]);
}

void CTreeWidget::LoadColumnVisibility() {
    for (int column = ColTime; column <= ColSize; ++column) {
        // A column without a stored choice is shown. A stored text that is not a number reads as 0
        // and hides the column.
        QString value = QStringLiteral("1");
        GetSettingValue(ColumnSettingName(column), value);
        setColumnHidden(column, value.toInt() == 0);
    }
}

// Finds an archive's (or container's) row again, raising its score, or makes the
// hit's row; null when the hit gets none.
QTreeWidgetItem* CTreeWidget::GenItem(const qint32& libraryId, const qint64& fileId,
                                      const double& score) {
    auto found = m_mapContainers.constFind(fileId);
    if (found != m_mapContainers.constEnd()) {
        QTreeWidgetItem* row = found.value();
        // An archive row carries the best score among itself and its members: at 0.4, a hit of 0.7
        // raises it and a later one of 0.2 changes nothing.
        if (score > row->data(ColScore, RoleSortKey).toDouble()) {
            row->setData(ColScore, RoleSortKey, score);
        }
        return row;
    }
    if (!m_pLookup) {
        return nullptr;
    }
    qint64 containerId = 0;
    QString containerPath;
    // Containers are asked for before a plain row is made, so a file inside an archive goes under
    // its archive and not to the top level.
    if (m_pLookup->GetContainer(fileId, containerId, containerPath, libraryId)) {
        return GenMemberItem(libraryId, fileId, score, containerId, containerPath);
    }
    return GenFileItem(libraryId, fileId, score);
}

QTreeWidgetItem* CTreeWidget::GenMemberItem(const qint32& libraryId, const qint64& fileId,
                                            const double& score, qint64 containerId,
                                            const QString& containerPath) {
    if (indentation() == 0) {
        resetIndentation();  // children must be told apart from their archive
    }
    // The container goes through GenItem like a hit, so one that lies in another container first
    // gets that one's row, up to the outermost file. An existing row is found again there and only
    // has its score raised.
    QTreeWidgetItem* parent = GenItem(libraryId, containerId, score);
    if (!parent) {
        return nullptr;
    }
    // GenFileItem registers a row by its archive suffix alone. A container with another suffix, or
    // one that is itself a member, is registered here, so that its next member finds the same
    // parent.
    if (!m_mapContainers.contains(containerId)) {
        m_mapContainers.insert(containerId, parent);
    }
    QString name;
    // false here and true in GenFileItem: this text goes straight into the name column, while the
    // other is split into folder and name.
    if (!m_pLookup->GetFilePath(fileId, name, false, libraryId)) {
        return nullptr;
    }
    qint64 time = 0;
    qint64 size = 0;
    m_pLookup->GetModifyTime(fileId, time, libraryId);
    m_pLookup->GetFileSize(fileId, size, libraryId);
    auto* row = new CTreeWidgetSortItem(
        parent, RowTexts(name, containerPath, GetFileTypeName(name), time, size), ColScore);
    SetRowData(row, libraryId, fileId, size, score);
    if (parent->treeWidget()) {
        parent->setExpanded(true);
    }
    return row;
}

QTreeWidgetItem* CTreeWidget::GenFileItem(const qint32& libraryId, const qint64& fileId,
                                          const double& score) {
    QString path;
    if (!m_pLookup->GetFilePath(fileId, path, true, libraryId)) {
        return nullptr;
    }
    qint64 time = 0;
    qint64 size = 0;
    m_pLookup->GetModifyTime(fileId, time, libraryId);
    m_pLookup->GetFileSize(fileId, size, libraryId);
    // /home/a.txt is cut at 5 into "/home" and "a.txt". /a.txt is cut at 0 and gets an empty
    // folder, which RowPath joins back to /a.txt. Without a separator cut is -1: the whole text
    // becomes the name, and qMax keeps left() from being given a negative length, which would
    // return the full text.
    const int cut = path.lastIndexOf(QDir::separator());
    auto* row = new CTreeWidgetSortItem(
        this,
        RowTexts(path.mid(cut + 1), path.left(qMax(cut, 0)), GetFileTypeName(path), time, size),
        ColScore);
    SetRowData(row, libraryId, fileId, size, score);
    // Registered even when the archive itself was the hit, so that members found later go under
    // this row.
    if (IsArchiveExt(QFileInfo(path).suffix()) && !m_mapContainers.contains(fileId)) {
        m_mapContainers.insert(fileId, row);
    }
    return row;
}

QStringList CTreeWidget::RowTexts(const QString& name, const QString& folder, const QString& typeOf,
                                  qint64 time, qint64 size) const {
    return {name, FormatFileTime(time), folder, typeOf, formatByteSize(size)};
}

void CTreeWidget::SetRowData(QTreeWidgetItem* item, const qint32& libraryId, const qint64& fileId,
                             qint64 size, const double& score) const {
    item->setIcon(ColName, GenericIcon());
    item->setData(ColName, RoleFileId, fileId);
    // Stored unsigned, the form in which BuildContextMenu reads it back for the remote check.
    item->setData(ColName, RoleLibrary, uint(libraryId));
    // The raw number is kept beside the formatted text, because as text "10" sorts before "9".
    item->setData(ColSize, RoleSortKey, size);
    item->setData(ColScore, RoleSortKey, score);
    item->setTextAlignment(ColTime, kAlignCentre);
    item->setTextAlignment(ColSize, kAlignRight);
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QString CTreeWidget::RowPath(const QTreeWidgetItem* item) {
    // For a member row the folder column holds the container's path, so the result runs through
    // the container: /home/a.zip and b.txt give /home/a.zip/b.txt, which is no file on disk.
    return item->text(ColFolder) + QDir::separator() + item->text(ColName);
}

bool CTreeWidget::ConfirmOpenMany() {
    QMessageBox box(QMessageBox::Warning, ListText(1049), ListText(1050));
    QPushButton* go = box.addButton(ListText(1069), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(ListText(1070), QMessageBox::RejectRole);
    // Enter and Escape both land on cancel, so opening many files takes a deliberate choice of the
    // other button.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == go;
}

void CTreeWidget::RemoveTopLevelRow(QTreeWidgetItem* row) {
    // Deleting a row deletes the rows below it, so each mapped row that is this one or lies under
    // it has to leave the map first. The climb through the parents ends at row for those, and at
    // null for rows elsewhere.
    for (auto it = m_mapContainers.begin(); it != m_mapContainers.end();) {
        const QTreeWidgetItem* item = it.value();
        while (item != nullptr && item != row) {
            item = item->parent();
        }
        it = item == row ? m_mapContainers.erase(it) : std::next(it);
    }
    delete row;
}

QString CTreeWidget::SelectionText(CopyKind kind) const {
    QString text;
    for (const QTreeWidgetItem* row : selectedItems()) {
        switch (kind) {
            case CopyNames:
                text += row->text(ColName);
                break;
            case CopyFolders:
                text += row->text(ColFolder);
                break;
            case CopyPaths:
                text += RowPath(row);
                break;
        }
        // Each entry ends with a line break, the last one included; an empty selection gives an
        // empty text.
        text += QLatin1Char('\n');
    }
    return text;
}

QStringList CTreeWidget::SelectedPaths() const {
    QStringList paths;
    for (const QTreeWidgetItem* row : selectedItems()) {
        paths << RowPath(row);
    }
    return paths;
}

void CTreeWidget::FilesToClipboard(bool cut) {
    // Override cursors form a stack, so this call needs its restoreOverrideCursor on every path; a
    // return added in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList paths = SelectedPaths();
    if (!paths.isEmpty() && m_pHost) {
        m_pHost->PutFilesOnClipboard(paths, cut);
        GAnalytics::instance()->sendEvent(QStringLiteral("feature"),
                                          cut ? QStringLiteral("cut") : QStringLiteral("copy"));
    }
    QApplication::restoreOverrideCursor();
}

void CTreeWidget::onCtrlC() {
    FilesToClipboard(false);
}

void CTreeWidget::onCtrlX() {
    FilesToClipboard(true);
}

void CTreeWidget::onItemDoubleClicked(QTreeWidgetItem* item, int column) {
    if (!item || !m_pHost) {
        return;
    }
    const QString path = RowPath(item);
    if (column != ColFolder) {
        IResultListHost* host = m_pHost;
        // Runs on its own thread, so a slow start of a program does not stop the window. It
        // captures copies of the path and the host pointer and not the row, which may be deleted
        // meanwhile; the host has to outlive the call.
        std::thread([host, path] { host->OpenFile(path); }).detach();
        return;
    }
    // A path that runs through an archive does not exist on disk, so a double click on its folder
    // does nothing.
    if (QFileInfo::exists(path)) {
        m_pHost->ShowInFileManager(path);
    }
}

void CTreeWidget::AddCopyAction(QMenu* menu, int textId, CopyKind kind, const char* feature) {
    // The text is fixed when the menu is built, so the action copies the selection the menu was
    // opened on.
    const QString text = SelectionText(kind);
    const QString action = QString::fromLatin1(feature);
    connect(menu->addAction(ListText(textId)), &QAction::triggered, this, [text, action] {
        QApplication::clipboard()->setText(text, QClipboard::Clipboard);
        GAnalytics::instance()->sendEvent(QStringLiteral("feature"), action);
    });
}

void CTreeWidget::AddOpenAction(QMenu* menu, const QList<QTreeWidgetItem*>& rows) {
    QStringList paths;
    for (const QTreeWidgetItem* row : rows) {
        paths << RowPath(row);
    }
    IResultListHost* host = m_pHost;
    connect(menu->addAction(ListText(1303)), &QAction::triggered, this, [host, paths] {
        const int kAskAbove = 9;  // opening many programs at once is asked first
        // Nine files open at once without a question; the tenth brings up the box.
        if (paths.size() > kAskAbove && !ConfirmOpenMany()) {
            return;
        }
        for (const QString& path : paths) {
            host->OpenFile(path);
        }
        GAnalytics::instance()->sendEvent(QStringLiteral("feature"), QStringLiteral("open"));
    });
}

void CTreeWidget::AddFilterAction(QMenu* menu, int column) {
    const QList<QTreeWidgetItem*> rows = selectedItems();
    if (column != ColFolder || rows.size() != 1) {
        return;
    }
    // The separator at the end closes the folder's name: /home/a/ is not the beginning of
    // /home/ab/, while /home/a would be.
    const QString folder = rows.first()->text(ColFolder) + QDir::separator();
    connect(menu->addAction(ListText(1471)), &QAction::triggered, this, [folder] {
        emit CMsgLoopGlobal::Instance()->msgFilterByDir(folder);
        GAnalytics::instance()->sendEvent(QStringLiteral("feature"), QStringLiteral("filter_path"));
    });
}

QMenu* CTreeWidget::BuildContextMenu(int column) {
    const QList<QTreeWidgetItem*> rows = selectedItems();
    if (rows.isEmpty() || !m_pHost) {
        return nullptr;
    }
    const QVariant library = rows.first()->data(ColName, RoleLibrary);
    // Only the first selected row is asked; when it belongs to a remote library there is no menu
    // for the whole selection.
    if (library.isValid() && m_pLookup && m_pLookup->IsRemoteLibrary(library.toUInt())) {
        return nullptr;
    }
    auto* menu = new QMenu(this);
    AddOpenAction(menu, rows);
    if (QAction* location = m_pHost->LocationAction()) {
        menu->addAction(location);
    }
    menu->addSeparator();
    AddCopyAction(menu, 1304, CopyNames, "copy_name");
    AddCopyAction(menu, 1305, CopyFolders, "copy_folder");
    AddCopyAction(menu, 1306, CopyPaths, "copy_path");
    AddFilterAction(menu, column);
    menu->addSeparator();
    // Actions added this way still belong to the host, so they survive the menu and can be added
    // to the next one.
    menu->addActions(m_pHost->FileActions());
    return menu;
}

void CTreeWidget::contextMenuEvent(QContextMenuEvent* event) {
    // The menu is deleted when this method ends, after exec has returned, so menus do not pile up
    // as children of the tree. Right of the last column columnAt gives -1, and the filter entry is
    // left out.
    std::unique_ptr<QMenu> menu(BuildContextMenu(columnAt(event->x())));
    if (menu) {
        menu->exec(QCursor::pos());
    }
}

bool CTreeWidget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Closing and resizing get through even while rows are being made; the busy test below
    // swallows the other events sent to the tree.
    if (type == QEvent::Close || type == QEvent::Resize) {
        return false;
    }
    if (m_nBusy.loadAcquire() > 0) {
        return true;
    }
    if (type == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        // Called by name, so onCtrlC has to remain a slot or an invokable method. Queued, it runs
        // after this key event has been dealt with.
        QMetaObject::invokeMethod(this, "onCtrlC", Qt::QueuedConnection);
        return true;
    }
    return QTreeWidget::eventFilter(watched, event);
}

void CTreeWidget::mousePressEvent(QMouseEvent* event) {
    // The base class goes first because it updates the selection; the paths collected below then
    // include the row just pressed.
    QTreeWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_pressPos = event->pos();
    for (const QString& path : SelectedPaths()) {
        m_dragUrls << QUrl::fromLocalFile(path);
    }
}

void CTreeWidget::mouseMoveEvent(QMouseEvent* event) {
    // With a start distance of 10, a move of 6 across and 4 down adds up to 10 and begins the
    // drag; 5 and 4 do not. The base class is not called, so moving with the button held does not
    // extend the selection.
    if (!(event->buttons() & Qt::LeftButton) || m_pressPos.isNull() || m_dragUrls.isEmpty() ||
        (event->pos() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) {
        return;
    }
    auto* mime = new QMimeData;
    mime->setUrls(m_dragUrls);
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // exec returns only when the drop is over, and the button's release goes to the drag and not
    // to mouseReleaseEvent, so the list is emptied here too.
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    m_dragUrls.clear();
}

void CTreeWidget::mouseReleaseEvent(QMouseEvent* event) {
    QTreeWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        m_dragUrls.clear();
    }
}

// The file-type icon is looked up once per row, when the row is first painted.
void CTreeWidget::drawRow(QPainter* painter, const QStyleOptionViewItem& options,
                          const QModelIndex& index) const {
    QTreeWidgetItem* row = itemFromIndex(index.siblingAtColumn(ColName));
    if (row && !row->data(ColName, RoleIconSet).toBool()) {
        // The flag is set before the icon, because both changes ask for a repaint and the row must
        // not look its icon up again. Rows that are never scrolled into view cost no lookup.
        row->setData(ColName, RoleIconSet, true);
        row->setIcon(ColName, GetFileIcon(row->text(ColName)));
    }
    QTreeWidget::drawRow(painter, options, index);
}
