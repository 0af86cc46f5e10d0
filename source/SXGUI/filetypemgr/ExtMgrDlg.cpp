// The file-type manager (see ExtMgrDlg.h).
#include "filetypemgr/ExtMgrDlg.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMutex>
#include <QProgressDialog>
#include <QPushButton>
#include <QShortcut>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "analytics/GAnalytics.h"
#include "desktop/FolderChooser.h"
#include "filetypemgr/ExtEditDlg.h"
#include "filetypemgr/ExtSelectDlg.h"
#include "filetypemgr/FolderTypeScan.h"
#include "filetypemgr/RuleDescription.h"
#include "filetypemgr/SampleFileCheck.h"
#include "filetypemgr/SpinnerWait.h"
#include "filetypes/FileIconHelper.h"
#include "filetypes/ListTexts.h"
#include "filetypes/TreeWidgetSortItem.h"
#include "log/Logger.h"
#include "settings/SettingAccess.h"
#include "thread/WorkerThread.h"

namespace {

// State recorded in m_edits for a type this dialog adds or whose rule it changes. AddRow shows a
// new row with state 1 at the same time, so the list and the edits hold different numbers on
// purpose until the store is read again.
constexpr int kStateAdded = 3;
constexpr char kUsageEvent[] = "file_type_manage";

// One reload at a time in the whole program; a reload asked for meanwhile is dropped.
QMutex g_refreshMutex;

// Sends one event name for the whole dialog; the key and value tell the cases apart, such as "add"
// with the extension or "ocr" with "enable".
void SendUsage(const char* key, const QString& value) {
    GAnalytics::instance()->sendEvent(QString::fromLatin1(kUsageEvent),
                                      QVariantMap{{QString::fromLatin1(key), value}});
}

}  // namespace

// The order of the steps matters: the state texts must be in the map and the tree must exist
// before LoadFileTypes makes rows, because MakeRow looks up the one and LoadFileTypes clears and
// fills the other. The caller's int is written here and again by each OK, Cancel and reload, so it
// has to outlive the dialog.
CExtMgrDlg::CExtMgrDlg(QWidget* parent, int* changed)
    : QDialog(parent, Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_pChanged(changed) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(ListText(1081));
    resize(650, 450);
    *m_pChanged = 0;
    // States 1 to 5 take the texts 1076 to 1080. A state outside this range finds no entry, and
    // its row shows an empty state column.
    for (int state = 1; state <= 5; ++state) {
        m_mapStatText.insert(state, ListText(1075 + state));
    }
    // Extensions discovered with the value false are remembered as unparsable. onAddFolder hands
    // this list to each folder scan, and the scan's unparsableFound reports extend it.
    QHash<QString, bool> discovered;
    GetDiscoveredExtensions(discovered);
    for (auto it = discovered.cbegin(); it != discovered.cend(); ++it) {
        if (!it.value()) {
            m_qslUnparsable.append(it.key());
        }
    }
    QLayout* topRow = BuildTopRow();
    BuildList();
    LoadFileTypes();
    auto* ok = new QPushButton(ListText(1069), this);
    ok->setObjectName(QStringLiteral("ok"));
    auto* cancel = new QPushButton(ListText(1070), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addStretch();
    bottomRow->addWidget(ok);
    bottomRow->addWidget(cancel);
    auto* column = new QVBoxLayout(this);
    column->addLayout(topRow);
    column->addWidget(m_treeTypes);
    column->addSpacing(10);
    column->addWidget(line);
    column->addSpacing(5);
    column->addLayout(bottomRow);
    // The lambda is needed because clicked carries a bool, false for a plain button. Connected
    // directly, that false would become onOK's close argument and the dialog would stay open after
    // a successful OK.
    connect(
        ok, &QPushButton::clicked, this, [this] { onOK(); }, Qt::QueuedConnection);
    connect(cancel, &QPushButton::clicked, this, &CExtMgrDlg::onCancel, Qt::QueuedConnection);
    // Delete works wherever the focus is in this window. With auto-repeat off, holding the key
    // down removes one selection and does not repeat the request.
    auto* del = new QShortcut(QKeySequence::Delete, this, nullptr, nullptr, Qt::WindowShortcut);
    del->setAutoRepeat(false);
    connect(del, &QShortcut::activated, this, &CExtMgrDlg::onRemove, Qt::QueuedConnection);
    // The default connection type decides at each emit: the folder scan emits from its own thread,
    // so onAddToList runs later on the user-interface thread, where rows may be created.
    connect(this, &CExtMgrDlg::msgAddToList, this, &CExtMgrDlg::onAddToList);
}

CExtMgrDlg::~CExtMgrDlg() {
    m_treeTypes->clear();
}

QLayout* CExtMgrDlg::BuildTopRow() {
    auto* row = new QHBoxLayout;
    row->addStretch();
    // An entry without a slot gets the menu of ways to add a type; the other entries are connected
    // straight to their slot.
    const struct {
        int textId;
        const char* name;
        void (CExtMgrDlg::*slot)();
    } buttons[] = {{1084, "add", nullptr},
                   {1085, "edit", &CExtMgrDlg::onEdit},
                   {1086, "remove", &CExtMgrDlg::onRemove},
                   {1380, "refresh", &CExtMgrDlg::onRefresh}};
    for (const auto& entry : buttons) {
        auto* button = new QPushButton(ListText(entry.textId), this);
        button->setObjectName(QString::fromLatin1(entry.name));
        row->addWidget(button);
        if (entry.slot != nullptr) {
            connect(button, &QPushButton::clicked, this, entry.slot, Qt::QueuedConnection);
            continue;
        }
        auto* menu = new QMenu(button);
        QAction* choose = menu->addAction(ListText(1320));
        QMenu* byHand = menu->addMenu(ListText(1321));
        QAction* sample = byHand->addAction(ListText(1082));
        QAction* folder = byHand->addAction(ListText(1083));
        choose->setObjectName(QStringLiteral("act1320"));
        sample->setObjectName(QStringLiteral("act1082"));
        folder->setObjectName(QStringLiteral("act1083"));
        connect(choose, &QAction::triggered, this, &CExtMgrDlg::onSelectType, Qt::QueuedConnection);
        connect(sample, &QAction::triggered, this, &CExtMgrDlg::onAddType, Qt::QueuedConnection);
        connect(folder, &QAction::triggered, this, &CExtMgrDlg::onAddFolder, Qt::QueuedConnection);
        button->setMenu(menu);
    }
    return row;
}

// The column order set here is relied on throughout: column 0 is the extension and serves as the
// key into m_edits, column 3 is the count and column 4 the rule description. Because sorting is
// on, a row's index can change when rows are added, so methods hand on item pointers and not
// indexes.
void CExtMgrDlg::BuildList() {
    m_treeTypes = new QTreeWidget(this);
    m_treeTypes->setObjectName(QStringLiteral("types"));
    m_treeTypes->setHeaderLabels(
        {ListText(1087), ListText(1088), ListText(1089), ListText(1090), ListText(1091)});
    m_treeTypes->setIndentation(3);
    m_treeTypes->setSortingEnabled(true);
    m_treeTypes->sortByColumn(0, Qt::AscendingOrder);
    m_treeTypes->setUniformRowHeights(true);
    m_treeTypes->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_treeTypes->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(m_treeTypes, &QTreeWidget::itemDoubleClicked, this, &CExtMgrDlg::onItemClicked);
}

// Builds a row without putting it into the tree; the caller inserts it. The rule's stored text
// travels in column 0 under kFileTypeRuleRole, where the edit dialog, the tool tip and EditRows
// read it, while column 4 holds only its description.
QTreeWidgetItem* CExtMgrDlg::MakeRow(const QString& ext, int state, const QString& count,
                                     const QString& rule, int ruleType) {
    auto* row = new CTreeWidgetSortItem(
        {ext, GetExtTypeName(ext), m_mapStatText.value(state), count, RuleDescription(ruleType)},
        0);
    row->setIcon(0, GetExtIcon(ext));
    row->setData(0, kFileTypeRuleRole, rule);
    return row;
}

void CExtMgrDlg::LoadFileTypes() {
    ReloadSettings();
    QStringList exts;
    GetFileTypeList(exts, false, false);
    // The edits and the rows are emptied together, as they describe the same types; clearing one
    // alone would leave edits without a row or rows without an edit record.
    m_edits.Clear();
    m_treeTypes->clear();
    QList<QTreeWidgetItem*> rows;
    for (const QString& ext : qAsConst(exts)) {
        const QString rule = GetFileTypeRule(ext);
        const int state = GetFileTypeStat(ext);
        const int count = GetFileTypeTotal(ext);
        // Records the stored state and rule as the starting point that later edits are compared
        // with.
        m_edits.Load(ext, state, rule);
        QTreeWidgetItem* row =
            MakeRow(ext, state, QString::number(count), rule, ReadRule(rule).GetType());
        // The count is kept as a number beside its text, since as text "10" would sort before "9".
        row->setData(3, CTreeWidgetSortItem::SortKeyRole, count);
        rows.append(row);
    }
    m_treeTypes->insertTopLevelItems(m_treeTypes->topLevelItemCount(), rows);
    ReportChanged();
}

// Reports what this dialog's OKs stored so far: nothing is lost by a later
// reload or Cancel after a partly failed OK.
void CExtMgrDlg::ReportChanged() {
    *m_pChanged = m_bWritten ? 1 : 0;
}

void CExtMgrDlg::onRefresh() {
    // tryLock does not wait, so a second request returns at once instead of blocking the user
    // interface.
    if (!g_refreshMutex.tryLock()) {
        return;
    }
    // The earlier blocking state is kept and put back, so a caller that had already blocked the
    // tree's signals still finds them blocked. A return added between here and the unlock would
    // leave the mutex held and stop all later reloads.
    const bool blocked = m_treeTypes->blockSignals(true);
    LoadFileTypes();
    m_treeTypes->blockSignals(blocked);
    g_refreshMutex.unlock();
}

// Carries the result of the edit dialog from the rows into m_edits. The rows must not be empty:
// onItemClicked passes one item and onEdit checks its selection first.
void CExtMgrDlg::EditRows(const QList<QTreeWidgetItem*>& rows) {
    bool changed = false;
    CExtEditDlg edit(this, rows, &changed);
    edit.exec();
    if (!changed) {
        return;
    }
    // The flag covers the whole list, so when one of three rows was rewritten all three are
    // recorded, each with the rule its row now holds.
    for (QTreeWidgetItem* row : rows) {
        m_edits.SetEdited(row->text(0), kStateAdded, row->data(0, kFileTypeRuleRole).toString());
    }
}

void CExtMgrDlg::onItemClicked(QTreeWidgetItem* item, int /*column*/) {
    if (item != nullptr) {
        EditRows({item});
    }
}

void CExtMgrDlg::onEdit() {
    const QList<QTreeWidgetItem*> rows = m_treeTypes->selectedItems();
    if (rows.isEmpty()) {
        ShowNotice(this, QMessageBox::Warning, 1100, ListText(1101));
        return;
    }
    EditRows(rows);
}

void CExtMgrDlg::onRemove() {
    const QList<QTreeWidgetItem*> rows = m_treeTypes->selectedItems();
    const int total = m_treeTypes->topLevelItemCount();
    // The list may not become empty: with four rows and all four selected nothing is removed, and
    // a single row stays even when it is not selected. This test comes before the one for an empty
    // selection, so an empty list also ends here.
    if (rows.size() == total || total == 1) {
        QMessageBox box(QMessageBox::Warning, ListText(1100), ListText(1336), QMessageBox::Ok,
                        this);
        box.exec();
        return;
    }
    if (rows.isEmpty()) {
        ShowNotice(this, QMessageBox::Warning, 1100, ListText(1102));
        return;
    }
    // The extension is read before the row is deleted, and deleting an item also takes it out of
    // the tree. The loop runs over a separate list of pointers, so the shrinking selection does
    // not disturb it.
    for (QTreeWidgetItem* row : rows) {
        m_edits.Remove(row->text(0));
        delete row;
    }
}

// Rows selected earlier stay selected and are removed as well. onRemove's limits apply here too,
// so naming every listed type removes none and shows its warning.
void CExtMgrDlg::RemoveExts(const QStringList& exts) {
    bool matched = false;
    for (int i = 0; i < m_treeTypes->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_treeTypes->topLevelItem(i);
        if (exts.contains(row->text(0))) {
            row->setSelected(true);
            matched = true;
        }
    }
    if (matched) {
        onRemove();
    }
}

bool CExtMgrDlg::AgreeToImages(const QStringList& images) {
    // Sent before the question is shown, so it counts the times the user was asked and not the
    // answers.
    SendUsage("ocr", QStringLiteral("enable"));
    QMessageBox box(QMessageBox::Warning, ListText(1100),
                    ListText(1338).arg(images.join(QStringLiteral(", "))),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Pressing Enter without choosing answers No, so image types are taken in only by a deliberate
    // Yes.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Asks about image types only when some state differs, writes everything not left out, and then
// reports. Passing false for close stores in the same way but leaves the dialog open.
void CExtMgrDlg::onOK(bool close) {
    QStringList leftOut;
    if (m_edits.StatesDiffer()) {
        const QStringList images = m_edits.ChangedImageTypes();
        if (!images.isEmpty() && !AgreeToImages(images)) {
            leftOut = images;
        }
    }
    const CFileTypeEdits::WriteResult result = m_edits.Write(leftOut);
    for (const QString& ext : result.added) {
        SendUsage("add", ext);
    }
    // The flag only ever goes from false to true, and it is reported before the failure branch
    // returns. If one of two types is stored and the other fails, the caller's int is 1 and stays
    // 1 when the user then cancels.
    m_bWritten = m_bWritten || result.wroteAny;
    ReportChanged();
    if (!result.failed.isEmpty()) {
        SX_LOG(QStringLiteral("File types not stored: %1.").arg(result.failed.join(", ")));
        ShowNotice(this, QMessageBox::Warning, 1100,
                   ListText(1501).arg(result.failed.join(QStringLiteral(", "))));
        return;
    }
    if (close) {
        this->close();
    }
}

void CExtMgrDlg::onCancel() {
    ReportChanged();
    close();
}

// Compares letter case, unlike the search in AddExts, and gives null when the type has no row,
// which callers must check.
QTreeWidgetItem* CExtMgrDlg::FindRow(const QString& ext) const {
    const QList<QTreeWidgetItem*> rows =
        m_treeTypes->findItems(ext, Qt::MatchExactly | Qt::MatchCaseSensitive, 0);
    return rows.isEmpty() ? nullptr : rows.first();
}

// Without a folder the new type gets the default rule of the exclude kind; with one it is indexed
// in that folder only. The count reads "..." and sorts as 0, as no number is known yet.
QTreeWidgetItem* CExtMgrDlg::AddRow(const QString& ext, const QString& folder) {
    CIndexRule rule;
    if (folder.isEmpty()) {
        rule.SetDefault(IndexRuleExclude);
    } else {
        rule.Set(IndexRuleInclude, {folder});
    }
    const QString text = rule.ToXml();
    QTreeWidgetItem* row = MakeRow(ext, 1, QStringLiteral("..."), text, rule.GetType());
    row->setData(3, CTreeWidgetSortItem::SortKeyRole, 0);
    m_treeTypes->addTopLevelItem(row);
    // The row must already be in the tree, since selecting a loose item has no effect. Selecting
    // it lets a following onEdit open for all rows just added.
    row->setSelected(true);
    m_edits.SetEdited(ext, kStateAdded, text);
    return row;
}

// Serves direct calls, which pass no progress dialog, and the queued reports of a folder scan. For
// those the pointer must still be valid on arrival, which onAddFolder ensures by deleting the
// progress dialog only after the reports are in.
void CExtMgrDlg::onAddToList(QString qstrExt, QString qstrFolder, int nCount,
                             QProgressDialog* pProgess) {
    AddRow(qstrExt, qstrFolder);
    if (pProgess != nullptr) {
        pProgess->setLabelText(ListText(1280).arg(qstrFolder, QString::number(nCount)));
    }
}

void CExtMgrDlg::AddExts(const QStringList& exts) {
    bool added = false;
    for (const QString& ext : exts) {
        // MatchFixedString ignores letter case, so "TXT" is skipped when "txt" is listed. A type
        // given twice in exts is added once, because the first pass has already put its row into
        // the tree.
        if (m_treeTypes->findItems(ext, Qt::MatchFixedString, 0).isEmpty()) {
            onAddToList(ext);
            added = true;
        }
    }
    if (added) {
        onEdit();
    }
}

void CExtMgrDlg::onSelectType() {
    CExtSelectDlg chooser(nullptr);
    // The lookup has to finish before AppendAvailable runs, as that turns its results into rows.
    // The result of exec is not needed: a cancelled chooser gives an empty selection and both
    // steps below do nothing.
    WaitBehindSpinner(this, 1354, [&chooser] { chooser.FillAvailable(); });
    chooser.AppendAvailable();
    chooser.exec();
    const QStringList chosen = chooser.GetSelected();
    for (const QString& ext : chosen) {
        onAddToList(ext);
    }
    if (!chosen.isEmpty()) {
        onEdit();
    }
}

void CExtMgrDlg::onAddType() {
    const QString path = QDir::toNativeSeparators(
        QFileDialog::getOpenFileName(this, ListText(1092), QStringLiteral("/"), tr("File (*.*)")));
    if (path.isEmpty()) {
        return;
    }
    const QFileInfo file(path);
    // The checks that need no reading of the content come first, so a refused file never reaches
    // the spinner and the text extraction.
    const SSampleRefusal refusal = CheckSampleFile(file, m_edits);
    if (!refusal.message.isEmpty()) {
        ShowNotice(this, refusal.icon, 1012, refusal.message);
        return;
    }
    bool readable = false;
    WaitBehindSpinner(this, 1354, [&readable, &path] { readable = SampleYieldsText(path); });
    if (!readable) {
        ShowNotice(this, QMessageBox::Warning, 1012,
                   ListText(1098).arg(file.fileName(), file.suffix()));
        return;
    }
    const QString ext = SampleExtension(file);
    // A failure here is only logged; the type is still added to the list and can be edited and
    // stored.
    if (!SetDiscoveredExtension(ext, true)) {
        SX_LOG(QStringLiteral("The readable type %1 was not recorded.").arg(ext));
    }
    // Making the new row current normally replaces the selection in this mode, so the edit dialog
    // opens for this type alone and not for rows selected earlier.
    m_treeTypes->setCurrentItem(AddRow(ext, QString()));
    onEdit();
}

// Binds the scan's reports to the dialog. Apart from the first, the lambdas run on the
// user-interface thread and may touch rows and m_edits. All reports are queued to this same object
// and so arrive in the order sent: a proposed type has its row before a later report looks for it.
void CExtMgrDlg::ConnectScan(CFolderTypeScan& scan, QProgressDialog* progress) {
    // Runs on the scan's thread; msgAddToList then reaches onAddToList queued.
    connect(
        &scan, &CFolderTypeScan::proposed, this,
        [this, progress](const QString& ext, const QString& folder, int count) {
            emit msgAddToList(ext, folder, count, progress);
        },
        Qt::DirectConnection);
    connect(&scan, &CFolderTypeScan::stateSet, this,
            [this](const QString& ext, int state) { m_edits.SetEditedState(ext, state); });
    connect(&scan, &CFolderTypeScan::ruleReplaced, this,
            [this](const QString& ext, const QString& rule) {
                // The edits and the row are changed together, because Write works from the edits
                // while the tool tip and the edit dialog read the row.
                m_edits.SetEditedRule(ext, rule);
                if (QTreeWidgetItem* row = FindRow(ext)) {
                    row->setData(0, kFileTypeRuleRole, rule);
                    row->setText(4, RuleDescription(ReadRule(rule).GetType()));
                }
            });
    connect(&scan, &CFolderTypeScan::unparsableFound, this,
            [this](const QString& ext) { m_qslUnparsable.append(ext); });
    // Selecting the row makes onAddFolder's closing onEdit include this type, so the user can
    // change the rule that keeps it out.
    connect(&scan, &CFolderTypeScan::stillExcluded, this, [this](const QString& ext) {
        if (QTreeWidgetItem* row = FindRow(ext)) {
            row->setSelected(true);
        }
    });
}

void CExtMgrDlg::onAddFolder() {
    const QString folder = QDir::toNativeSeparators(UtilGui::GetExistingDirectory(
        this, ListText(1099), QStringLiteral("/"), QFileDialog::ShowDirsOnly));
    if (folder.isEmpty()) {
        return;
    }
    // The scan starts from the edited states and rules, so it takes changes not yet stored into
    // account.
    CFolderTypeScan scan(folder, m_edits.EditedStates(), m_edits.EditedRules(), m_qslUnparsable);
    auto* progress =
        new QProgressDialog(this, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                                      Qt::WindowCloseButtonHint);
    progress->setObjectName(QStringLiteral("scanProgress"));
    progress->setWindowTitle(ListText(1281));
    progress->setLabelText(ListText(1282).arg(folder));
    // An equal minimum and maximum makes the bar show activity without a percentage, as the amount
    // of work is unknown.
    progress->setRange(0, 0);
    progress->setModal(true);
    // By default a cancel would hide the progress dialog at once. Without that link it stays
    // visible and modal until the scan's thread has really ended, and the cancel only asks the
    // scan to stop.
    disconnect(progress, &QProgressDialog::canceled, progress, &QProgressDialog::cancel);
    connect(
        progress, &QProgressDialog::canceled, &scan, [&scan] { scan.Stop(); },
        Qt::DirectConnection);
    ConnectScan(scan, progress);
    progress->show();
    // Deletes itself; returns once the scan's thread has ended and its reports are in.
    new CWorkerThread(CWorkerThread::DeleteWhenDone, CWorkerThread::WaitInLocalLoop,
                      [&scan] { scan.Run(); });
    progress->close();
    progress->deleteLater();
    // A scan that changed something opens the edit dialog only if rows are selected; calling
    // onEdit without a selection would show its warning instead.
    if (!scan.ChangedAnything()) {
        ShowNotice(this, QMessageBox::Information, 1100, ListText(1500).arg(folder));
    } else if (!m_treeTypes->selectedItems().isEmpty()) {
        onEdit();
    }
}

// Reads the rule from the row, so the tip also shows edits that are not stored yet. The extension
// and type name are escaped because the tip is shown as rich text.
QString CExtMgrDlg::RuleToolTip(QTreeWidgetItem* row) const {
    const CIndexRule rule = ReadRule(row->data(0, kFileTypeRuleRole).toString());
    const int textId = rule.GetType() == IndexRuleAll       ? 1103
                       : rule.GetType() == IndexRuleInclude ? 1104
                                                            : 1105;
    QString tip = ListText(textId).arg(row->text(0).toHtmlEscaped(), row->text(1).toHtmlEscaped());
    if (rule.GetType() == IndexRuleAll) {
        return tip;
    }
    // A folder name is text, never markup.
    tip += QStringLiteral("<br/>");
    for (const QString& folder : rule.GetPaths()) {
        tip += folder.toHtmlEscaped() + QStringLiteral("<br/>");
    }
    return tip;
}

bool CExtMgrDlg::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QWidget* viewport = m_treeTypes->viewport();
        // itemAt expects viewport coordinates, while the event's position belongs to the dialog,
        // hence the way through the global position. The test for the mouse being over the
        // viewport keeps a row's tip from appearing over the buttons or the header.
        QTreeWidgetItem* row = m_treeTypes->itemAt(viewport->mapFromGlobal(help->globalPos()));
        if (row != nullptr && viewport->testAttribute(Qt::WA_UnderMouse)) {
            QToolTip::showText(help->globalPos(), RuleToolTip(row), this, QRect(0, 0, 200, 80));
        }
    }
    return QDialog::event(event);
}
