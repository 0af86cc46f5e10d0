// The file actions on the result list's rows; see the header.
#include "window/FileActions.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>

#include "analytics/GAnalytics.h"
#include "desktop/FileOperations.h"
#include "desktop/FolderChooser.h"
#include "desktop/IndexControl.h"
#include "filetypes/ListTexts.h"
#include "log/Logger.h"
#include "system/GuiSystemUtil.h"
#include "window/ProgressWork.h"
#include "window/TreeWidget.h"

namespace {

// More selected rows than this ask before the file manager opens them.
constexpr int kMaxLocateRows = 10;
// Delete all marks this many rows on each side of the current row (or the first
// rows when there is none) so the user sees what goes.
constexpr int kMarkRowsEachSide = 80;
constexpr int kMarkRowsFromTop = 120;
// Colliding names listed in the question; the rest is counted.
constexpr int kListedNames = 10;

// Created at first use and shared by all CFileActions objects. While it is empty, ChooseTarget
// opens the regular folder dialog.
CFileActions::FolderChooser& Chooser() {
    static CFileActions::FolderChooser chooser;
    return chooser;
}

CFileActions::IndexSync& Sync() {
    static CFileActions::IndexSync sync;
    return sync;
}

// A function set through SetIndexSync takes the place of the index request instead of adding to
// it.
void RequestReindex(const QStringList& paths) {
    if (Sync()) {
        Sync()(paths);
        return;
    }
    UtilGui::IndexSyncFiles(paths, false);
}

void SendFeature(const char* action) {
    GAnalytics::instance()->sendEvent(QStringLiteral("feature"), QString::fromLatin1(action));
}

// A path that still names something, a dangling link included.
bool PathExists(const QString& path) {
    // exists follows a link and is false when its target is gone; isSymLink looks at the link
    // itself.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Splits paths into those that can go into folder and those whose name is taken
// there or by an earlier path.
void SplitByName(const QStringList& paths, const QString& folder, QStringList& fine,
                 QStringList& colliding) {
    QSet<QString> names;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        // With "/a/x.txt" and "/b/x.txt" and a folder without x.txt, the first is fine and the
        // second collides, because both would get the same target.
        if (names.contains(name) || PathExists(QDir(folder).filePath(name))) {
            colliding << path;
        } else {
            fine << path;
        }
        names.insert(name);
    }
}

// Whether folder holds a visible entry.
bool HasVisibleEntries(const QString& folder) {
    // QDir::Hidden is not asked for, so a folder that holds nothing but dot files counts as empty.
    return !QDir(folder)
                .entryList(QDir::Dirs | QDir::Files | QDir::Drives | QDir::System |
                           QDir::NoDotAndDotDot)
                .isEmpty();
}

}  // namespace

// An empty function brings the regular dialog back.
void CFileActions::SetFolderChooser(const FolderChooser& chooser) {
    Chooser() = chooser;
}

void CFileActions::SetIndexSync(const IndexSync& sync) {
    Sync() = sync;
}

QList<QTreeWidgetItem*> CFileActions::LocalSelection() const {
    QList<QTreeWidgetItem*> rows;
    for (QTreeWidgetItem* row : m_host.list->selectedItems()) {
        // An archive member has no path of its own; a remote row is another machine's.
        const uint library = row->data(CTreeWidget::ColName, CTreeWidget::RoleLibrary).toUInt();
        // Library 0 is taken as local without asking the host; other numbers are local unless the
        // host calls them remote.
        if (row->parent() == nullptr && (library == 0 || !m_host.isRemote(library))) {
            rows << row;
        }
    }
    return rows;
}

void CFileActions::Explorer() {
    const QList<QTreeWidgetItem*> rows = LocalSelection();
    // The limit counts rows, not folders: 11 rows of one folder ask as well, though just one
    // folder is opened.
    if (rows.size() > kMaxLocateRows && !CTreeWidget::ConfirmOpenMany()) {
        return;
    }
    QStringList folders;
    for (const QTreeWidgetItem* row : rows) {
        const QString folder = row->text(CTreeWidget::ColFolder);
        // One call per folder, made for its first selected row. Three rows from two folders lead
        // to two calls.
        if (!folders.contains(folder)) {
            folders << folder;
            UtilGui::ShowInFileManager(CTreeWidget::RowPath(row));
        }
    }
    SendFeature("locate");
}

// Returns an empty text when the user cancels, declines the question about a folder with content,
// or picks a folder that cannot be written to. CopyOrMove stops on it.
QString CFileActions::ChooseTarget(bool move) {
    const QString caption = ListText(move ? 1052 : 1051);
    const QString chosen =
        Chooser() ? Chooser()(m_host.window, caption)
                  : UtilGui::GetExistingDirectory(m_host.window, caption, QStringLiteral("/"),
                                                  QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) {
        return QString();
    }
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(chosen));
    if (HasVisibleEntries(folder) &&
        QMessageBox::warning(nullptr, ListText(1049), ListText(1422),
                             QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::NoButton) != QMessageBox::Yes) {
        return QString();
    }
    // Also false for a folder that does not exist, so the copy never starts there.
    if (!QFileInfo(folder).isWritable()) {
        QMessageBox::critical(nullptr, ListText(1012), ListText(1423), QMessageBox::Ok);
        return QString();
    }
    return folder;
}

// Uses the same split as ConfirmCollisions, so both agree on what collides.
QStringList CFileActions::CollidingNames(const QStringList& paths, const QString& folder) {
    QStringList fine;
    QStringList colliding;
    SplitByName(paths, folder, fine, colliding);
    QStringList names;
    for (const QString& path : colliding) {
        names << QFileInfo(path).fileName();
    }
    return names;
}

// Names the files that would meet a taken name; true to go on without them.
bool CFileActions::ConfirmCollisions(QStringList& sources, const QString& folder) {
    QStringList fine;
    QStringList colliding;
    SplitByName(sources, folder, fine, colliding);
    if (colliding.isEmpty()) {
        return true;
    }
    QStringList listed = colliding.mid(0, kListedNames);
    // With 13 collisions the question lists 10 names and then "(+3)".
    if (colliding.size() > kListedNames) {
        listed << QStringLiteral("… (+%1)").arg(colliding.size() - kListedNames);
    }
    const auto answer = QMessageBox::warning(m_host.window, ListText(1049),
                                             ListText(1426).arg(listed.join(QStringLiteral(", "))),
                                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return false;
    }
    // Leaves just the sources without a collision. When all collide the list is empty, and
    // CopyOrMove then skips the file operation.
    sources = fine;
    return true;
}

void CFileActions::CopyOrMove(bool move) {
    const char* feature = move ? "move_to" : "copy_to";
    const QList<QTreeWidgetItem*> rows = LocalSelection();
    if (rows.isEmpty()) {
        SendFeature(feature);
        return;
    }
    const QString folder = ChooseTarget(move);
    QStringList sources;
    for (const QTreeWidgetItem* row : rows) {
        // Cleaned because QFileInfo::fileName is empty for a path that ends in a slash, and the
        // name is needed for the collision test and the targets.
        sources << QDir::cleanPath(CTreeWidget::RowPath(row));
    }
    if (folder.isEmpty() || !ConfirmCollisions(sources, folder)) {
        return;
    }
    // Built after ConfirmCollisions has narrowed the sources, so files left out are not reported
    // to the index.
    QStringList targets;
    for (const QString& source : sources) {
        targets << QDir(folder).filePath(QFileInfo(source).fileName());
    }
    int done = 0;
    // The work writes to done and reads the lists by reference, so it relies on Run returning
    // after the work has ended.
    CProgressWork::Run(m_host.window, ListText(move ? 1425 : 1424), [&] {
        done = sources.isEmpty()
                   ? 0
                   : FileOperation(move ? FileOperationMove : FileOperationCopy, sources, folder);
        if (done != 0) {
            // Both ends are sent: after a move the old paths are gone and the new ones have to be
            // found.
            RequestReindex(sources + targets);
        }
    });
    // All selected rows are passed, the colliding ones included; those stay because their files
    // still exist. A copy leaves the rows as they are.
    if (move && done != 0) {
        RemoveGoneRows(rows);
    }
    SendFeature(feature);
}

// The confirmation whose Yes needs the red check box ticked first.
bool CFileActions::ConfirmTrash(int textId, const QString& checkText) {
    QMessageBox box(QMessageBox::Warning, ListText(1049), ListText(textId),
                    QMessageBox::Yes | QMessageBox::No, m_host.window);
    box.setObjectName(QStringLiteral("trashConfirm"));
    box.setDefaultButton(QMessageBox::No);
    QAbstractButton* yes = box.button(QMessageBox::Yes);
    // Yes stays disabled until the box is ticked and is disabled again when the tick is taken
    // away, so a quick key press cannot confirm.
    yes->setEnabled(false);
    auto* check = new QCheckBox(checkText, &box);
    check->setStyleSheet(QStringLiteral("QCheckBox { color: red; font-weight: bold; }"));
    // The lambda holds pointers to children of the message box, which live as long as exec runs.
    QObject::connect(check, &QCheckBox::stateChanged,
                     [yes, check](int) { yes->setEnabled(check->isChecked()); });
    box.setCheckBox(check);
    return box.exec() == QMessageBox::Yes;
}

// One row gets a plain question with its name and is trashed directly; several need the ticked
// confirmation and run under the progress display. With no local row selected nothing is asked or
// deleted and just the event is sent.
void CFileActions::Delete() {
    const QList<QTreeWidgetItem*> rows = LocalSelection();
    // Collected up front because the rows may be gone from the list by the time RequestReindex
    // needs their paths.
    QStringList paths;
    for (const QTreeWidgetItem* row : rows) {
        paths << CTreeWidget::RowPath(row);
    }
    if (rows.size() == 1) {
        const QString question = ListText(1377).arg(rows.first()->text(CTreeWidget::ColName));
        if (QMessageBox::warning(m_host.window, ListText(1049), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) != QMessageBox::Yes) {
            return;
        }
    } else if (rows.size() > 1 &&
               !ConfirmTrash(1376, ListText(1377).arg(QString::number(rows.size())))) {
        return;
    }
    int done = 0;
    if (rows.size() == 1) {
        done = MoveToTrash(paths);
    } else if (rows.size() > 1) {
        CProgressWork::Run(m_host.window, ListText(1421), [&] { done = MoveToTrash(paths); });
    }
    if (done != 0) {
        RemoveGoneRows(rows);
        m_host.currentChanged();
        RequestReindex(paths);
    }
    SendFeature("delete");
}

// Looks on the disk for each row instead of relying on the result of the operation, so after a
// partial failure the rows of remaining files stay. The rows must still belong to the list when
// this is called.
void CFileActions::RemoveGoneRows(const QList<QTreeWidgetItem*>& rows) {
    CTreeWidget* list = m_host.list;
    // The former state is restored at the end, so a caller that had already blocked the signals
    // keeps them blocked.
    const bool blocked = list->blockSignals(true);
    for (QTreeWidgetItem* row : rows) {
        if (row->parent() == nullptr && !PathExists(CTreeWidget::RowPath(row))) {
            list->RemoveTopLevelRow(row);
        }
    }
    list->blockSignals(blocked);
}

// Selects the rows around the current one (or the first ones) that Delete all is
// about to take; marked receives them.
void CFileActions::MarkRowsForDeleteAll(QList<QTreeWidgetItem*>& marked) {
    CTreeWidget* list = m_host.list;
    const int count = list->topLevelItemCount();
    QTreeWidgetItem* current = list->currentItem();
    // Climbs from an archive member to its top-level row, since indexOfTopLevelItem returns -1 for
    // a child.
    while (current != nullptr && current->parent() != nullptr) {
        current = current->parent();
    }
    const int at = current != nullptr ? list->indexOfTopLevelItem(current) : -1;
    // With 500 rows and the current one at 30 the range is 0 to 110; at 200 it is 120 to 280.
    // Without a current row it is 0 to 119, and with just 50 rows 0 to 49.
    const int first = at < 0 ? 0 : qMax(0, at - kMarkRowsEachSide);
    const int last =
        at < 0 ? qMin(count, kMarkRowsFromTop) - 1 : qMin(count - 1, at + kMarkRowsEachSide);
    for (int row = first; row <= last; ++row) {
        QTreeWidgetItem* item = list->topLevelItem(row);
        // Rows that were selected before are not recorded, so a cancelled DeleteAll takes back its
        // own marks and leaves the user's selection.
        if (!item->isSelected()) {
            item->setSelected(true);
            marked << item;
        }
    }
}

// The top-level rows of local files, in the list's order, and their paths.
QList<QTreeWidgetItem*> CFileActions::LocalRows(QStringList& paths) const {
    QList<QTreeWidgetItem*> rows;
    for (int row = 0; row < m_host.list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = m_host.list->topLevelItem(row);
        const uint library = item->data(CTreeWidget::ColName, CTreeWidget::RoleLibrary).toUInt();
        // Same test as in LocalSelection, so remote rows are neither trashed nor removed.
        if (library == 0 || !m_host.isRemote(library)) {
            rows << item;
            paths << CTreeWidget::RowPath(item);
        }
    }
    return rows;
}

// Trashes the hits not shown yet with the given paths; the hits whose files stay.
QList<CSearchHit> CFileActions::TrashWithHidden(QStringList paths,
                                                const QList<CSearchHit>& hidden) {
    QStringList hiddenPaths;
    for (const CSearchHit& hit : hidden) {
        QString path;
        // An unknown path is stored as an empty text, which keeps hiddenPaths in step with hidden;
        // the last loop uses one index for both.
        hiddenPaths << (m_host.hitPath(hit.fileId, path) ? path : QString());
    }
    for (const QString& path : hiddenPaths) {
        if (!path.isEmpty()) {
            paths << path;
        }
    }
    if (MoveToTrash(paths) != 0) {
        // Sends all paths, those that failed included, once at least something was trashed.
        RequestReindex(paths);
    }
    QList<CSearchHit> kept;
    for (int i = 0; i < hidden.size(); ++i) {
        // A hit without a known path was never trashed, so it is kept along with those whose files
        // are still there.
        if (hiddenPaths[i].isEmpty() || PathExists(hiddenPaths[i])) {
            kept << hidden[i];
        }
    }
    return kept;
}

// Covers the rows in the list and the hits that have no row yet. It marks the nearby rows, asks,
// takes the hidden hits out, trashes both groups and then puts back what is still on the disk. The
// marks merely show the user what is meant; the rows to delete come from LocalRows.
void CFileActions::DeleteAll() {
    CTreeWidget* list = m_host.list;
    if (list->topLevelItemCount() == 0) {
        return;
    }
    // A remote library's result: its hidden hits are another machine's files.
    const uint library =
        list->topLevelItem(0)->data(CTreeWidget::ColName, CTreeWidget::RoleLibrary).toUInt();
    if (library != 0 && m_host.isRemote(library)) {
        return;
    }
    QList<QTreeWidgetItem*> marked;
    // Marking can select up to 80 + 1 + 80 = 161 rows, and the list's own signals stay silent
    // meanwhile.
    bool blocked = list->blockSignals(true);
    MarkRowsForDeleteAll(marked);
    list->blockSignals(blocked);
    if (!ConfirmTrash(1376, ListText(1383))) {
        blocked = list->blockSignals(true);
        for (QTreeWidgetItem* item : marked) {
            item->setSelected(false);
        }
        // The current row may have been among the marked ones, so it is selected again.
        if (list->currentItem() != nullptr) {
            list->currentItem()->setSelected(true);
        }
        list->blockSignals(blocked);
        return;
    }
    QStringList paths;
    // Fills paths as well, before the work starts, so TrashWithHidden gets texts and touches no
    // row of the list.
    const QList<QTreeWidgetItem*> rows = LocalRows(paths);
    QList<CSearchHit> hidden;
    // From here on the hidden hits are held just by this list; the ones to keep must go back
    // through AddRows.
    list->TakeRows(hidden);
    QList<CSearchHit> kept;
    CProgressWork::Run(m_host.window, ListText(1421),
                       [&] { kept = TrashWithHidden(paths, hidden); });
    // Only the rows whose files went leave; hidden hits whose files stay come back.
    RemoveGoneRows(rows);
    if (!kept.isEmpty()) {
        list->AddRows(kept);
    }
    // Told after rows have been removed and added, so the host sees the final list.
    m_host.currentChanged();
    SendFeature("delete_all");
}
