// The main window's reactions to its boxes and its result list; see the header.
#include "window/InputEvents.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QStandardItem>
#include <QStatusBar>
#include <QTimer>

#include "desktop/FolderChooser.h"
#include "filetypes/ListTexts.h"
#include "front/SearchMgr.h"
#include "preview/FileViewerMgr.h"
#include "window/SXGUI.h"
#include "window/SearchInputs.h"
#include "window/TreeWidget.h"
#include "window/ViewHistory.h"

namespace {

constexpr int kTextTitle = 1016;
constexpr int kTextIndexMgr = 1014;
constexpr int kTextBrowse = 1202;
constexpr int kTextMissingFolder = 1206;
constexpr int kTextClearHistory = 1352;
// The preview opens on the next turns of the event loop, after the list has
// finished its own handling of the row change.
constexpr int kPreviewDelayMs = 10;

}  // namespace

void CInputEvents::ShowMissingFolder(const QString& path) {
    QMessageBox::critical(nullptr, ListText(kTextTitle), ListText(kTextMissingFolder).arg(path),
                          QMessageBox::Ok);
}

// The row count decides: with no rows in the list nothing is stopped or cleared.
void CInputEvents::ClearIfShown() {
    if (m_window.m_treeResult->topLevelItemCount() > 0) {
        m_window.StopSearchAndClear();
    }
}

void CInputEvents::TextEdited(const QString& text) {
    // Emptying the box leaves the shown results alone; only text that could be a new search clears
    // them.
    if (!text.isEmpty()) {
        ClearIfShown();
    }
}

void CInputEvents::DirEditingFinished() {
    // TidyFolder hands back the folder to complain about, or an empty string when there is nothing
    // to report.
    const QString missing = m_window.m_pInputs->TidyFolder();
    if (!missing.isEmpty()) {
        ShowMissingFolder(missing);
    }
}

void CInputEvents::ItemClicked(QComboBox* box, QStandardItem* item) {
    if (box == nullptr || item == nullptr) {
        return;
    }
    // Action rows are recognised by their words in the current language, so they must be added
    // with the same text ids. An ordinary entry matches none of them and nothing more happens
    // here.
    const QString text = item->text().trimmed();
    if (text == ListText(kTextBrowse)) {
        BrowseFolder();
    } else if (text == ListText(kTextIndexMgr)) {
        // This row is no usable value for the box, so the selection goes back to the first entry.
        box->setCurrentIndex(0);
    } else if (text == ListText(kTextClearHistory)) {
        ClearHistory(box);
    }
}

void CInputEvents::BrowseFolder() {
    QString folder = QDir::toNativeSeparators(
        UtilGui::GetExistingDirectory(&m_window, QString(), QString(), QFileDialog::ShowDirsOnly));
    // A cancelled dialog gives an empty path; the box and the results then stay as they are.
    if (folder.isEmpty()) {
        return;
    }
    // The folder ends in exactly one separator: /home/data becomes /home/data/, while the root /
    // already has its own and stays.
    if (!folder.endsWith(QDir::separator())) {
        folder += QDir::separator();
    }
    {
        // The line edit is silenced so that its listeners do not take the chosen folder for
        // typing; the results are cleared explicitly below instead.
        const QSignalBlocker blocker(m_window.m_comboDir->lineEdit());
        m_window.m_comboDir->setEditText(folder);
    }
    ClearIfShown();
}

void CInputEvents::ClearHistory(QComboBox* box) {
    box->hidePopup();
    {
        // Removing rows shifts the current index; with the box silenced, its listeners do not
        // react to each intermediate state.
        const QSignalBlocker blocker(box);
        if (box == m_window.m_comboDir) {
            // Each removal moves the next row up to the same index. With 3 fixed rows and 7 in
            // all, index 3 is removed four times and rows 0 to 2 remain.
            while (box->count() > m_window.m_nFixedDirItems) {
                box->removeItem(m_window.m_nFixedDirItems);
            }
            box->setCurrentIndex(0);
            m_window.m_qstrLastDir.clear();
        } else if (box == m_window.m_comboName) {
            // The name box keeps only its first row.
            while (box->count() > 1) {
                box->removeItem(1);
            }
            box->setCurrentIndex(0);
            m_window.m_qstrLastName.clear();
        } else {
            // Any box other than the folder and name boxes is treated as the search box, which has
            // no fixed rows to keep.
            m_window.m_qstrLastPattern.clear();
            box->clear();
        }
    }
    m_window.StopSearchAndClear();
    // At once: a cleared history stays cleared whatever happens next.
    m_window.onSaveCurentHistory();
}

void CInputEvents::ResultOpened(QTreeWidgetItem* item) {
    // Both counters go up before the checks below, so a row counts even when no preview is open or
    // its path cannot be found.
    ++m_window.m_nPreviewCount;
    ++m_window.m_nViewsPerSearch;
    const qint64 fileId = item->data(CTreeWidget::ColName, CTreeWidget::RoleFileId).toLongLong();
    const uint libraryId = item->data(CTreeWidget::ColName, CTreeWidget::RoleLibrary).toUInt();
    QString path;
    // The path is looked up only while the viewer is visible. The file id is passed together with
    // the library id, both read from the row's name column.
    if (!m_window.m_mainWndViewer->isVisible() ||
        !m_window.m_pSearchMgr->GetFilePath(fileId, path, true, libraryId)) {
        return;
    }
    CFileViewerMgr* preview = m_window.m_fileViewerMgr;
    // The search values are copied now, because the window's fields may already belong to another
    // search when the timer fires.
    const QString pattern = m_window.m_qstrLastPattern;
    const int searchType = m_window.m_nSearchType;
    const bool inverse = m_window.m_bInverse;
    CSXGUI* window = &m_window;
    // The item itself is not captured, since the list may be cleared before the timer fires. With
    // the preview as context, the call is dropped if the preview is destroyed first.
    QTimer::singleShot(kPreviewDelayMs, Qt::PreciseTimer, preview,
                       [window, preview, fileId, path, pattern, searchType, inverse, libraryId] {
                           preview->OpenFile(fileId, path, pattern, searchType, inverse, libraryId);
                           // The history is set to follow its newest entry before the record is
                           // added, and the viewer is asked for its state only after it was told
                           // to open the file.
                           window->m_pViewHistory->SetFollowNewest(true);
                           window->addFileViweRecord(preview->GetViewerInfo());
                       });
}

void CInputEvents::CurrentResultChanged(QTreeWidgetItem* current) {
    // The list reports a null row when it loses its current one, for example on being cleared; the
    // last status text then stays.
    if (current == nullptr) {
        return;
    }
    m_window.statusBar()->showMessage(current->text(CTreeWidget::ColFolder) + QDir::separator() +
                                      current->text(CTreeWidget::ColName));
    ResultOpened(current);
}

void CInputEvents::FocusPattern() {
    QLineEdit* edit = m_window.m_comboPattern->lineEdit();
    edit->setFocus(Qt::ShortcutFocusReason);
    // With everything selected, the next key typed replaces the old pattern.
    edit->selectAll();
}
