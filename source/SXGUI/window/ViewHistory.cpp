// The preview's view history (see ViewHistory.h).
#include "window/ViewHistory.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>

#include "MyTrack/HistoryController.h"
#include "filetypes/FileIconHelper.h"
#include "filetypes/ListTexts.h"
#include "log/Logger.h"
#include "window/SXGUI.h"

// Keeps the shown previews in one list, oldest first, with a current index that Back and Forward
// step through. Build must run before Clear, Add or FixActions, because those use the actions and
// menus it makes. Add changes the list, Show brings a record to the preview without moving the
// index itself, and FixActions has to follow each change of list or index so the buttons match.
// Menu entries carry list indexes, so a menu filled before the list changed can point at other
// records.
CViewHistory::CViewHistory(CSXGUI& window) : QObject(&window), m_window(window) {}

bool CViewHistory::SameRecord(const CFileViewerMgr::ViewerInfo& a,
                              const CFileViewerMgr::ViewerInfo& b) {
    // The viewer is left out on purpose: the same file reopened in another viewer still counts as
    // the same record.
    return a.cua == b.cua && a.searchType == b.searchType && a.pattern == b.pattern &&
           a.fileId == b.fileId && a.file == b.file && a.remoteLibraryId == b.remoteLibraryId;
}

// The text id also forms the object name: 1260 gives "act1260", the name DrawWindowIcons looks
// for. The button starts disabled because there is no record yet; FixActions turns it on.
QAction* CViewHistory::MakeButton(int textId, const char* icon, QKeySequence::StandardKey keys,
                                  QMenu** menu) {
    auto* action = new QAction(QIcon(QString::fromLatin1(icon)), ListText(textId), &m_window);
    action->setObjectName(QStringLiteral("act%1").arg(textId));
    action->setShortcuts(keys);
    action->setEnabled(false);
    *menu = new QMenu(&m_window);
    (*menu)->setStyleSheet(QStringLiteral("QMenu { menu-scrollable: 1; }"));
    action->setMenu(*menu);
    // Both menus report to the same slot. That works because an entry's data alone names its
    // record, whichever menu it came from.
    connect(*menu, &QMenu::triggered, &m_window, &CSXGUI::onHistoryMenuItemClick);
    return action;
}

void CViewHistory::Build(QToolBar* toolBar) {
    m_bRecordView = true;
    m_nViewRecordPos = 0;
    m_actBack = MakeButton(1260, ":/ICO/Resources/back.svg", QKeySequence::Back, &m_menuBack);
    m_actForward =
        MakeButton(1261, ":/ICO/Resources/forward.svg", QKeySequence::Forward, &m_menuForward);
    m_menuBack->setObjectName(QStringLiteral("menuBack"));
    m_menuForward->setObjectName(QStringLiteral("menuForward"));
    connect(m_actBack, &QAction::triggered, &m_window, &CSXGUI::onActBack);
    connect(m_actForward, &QAction::triggered, &m_window, &CSXGUI::onActForward);
    connect(m_menuBack, &QMenu::aboutToShow, &m_window, &CSXGUI::onAboutToBackMenu);
    connect(m_menuForward, &QMenu::aboutToShow, &m_window, &CSXGUI::onAboutToForwardMenu);
    toolBar->addActions({m_actBack, m_actForward});
}

void CViewHistory::Clear() {
    m_listViewRecord.clear();
    m_nViewRecordPos = 0;
    m_bRecordView = true;
    m_menuBack->clear();
    m_menuForward->clear();
    FixActions();
}

void CViewHistory::Add(const CFileViewerMgr::ViewerInfo& record) {
    for (int i = 0; i < m_listViewRecord.size(); ++i) {
        // One match at most can exist, since each Add removes the earlier equal record before it
        // appends, so the loop may stop here. With A, B, C in the list, adding A gives B, C, A.
        if (SameRecord(m_listViewRecord[i], record)) {
            m_listViewRecord.removeAt(i);
            break;
        }
    }
    m_listViewRecord.append(record);
    // Back clears this flag, so a record added afterwards does not pull the position to the end;
    // Clear or SetFollowNewest turns following on again.
    if (m_bRecordView) {
        m_nViewRecordPos = m_listViewRecord.size() - 1;
    }
    FixActions();
    const QFileInfo file(record.file);
    if (!m_window.m_pHistory->AddRecord(record.pattern, file.fileName(),
                                        QDir::toNativeSeparators(file.absolutePath()))) {
        SX_LOG(QStringLiteral("Cannot add %1 to the search history.").arg(record.file));
    }
}

// With 3 records, position 0 allows only Forward, 1 allows both and 2 only Back. With one record
// or none both are off.
void CViewHistory::FixActions() {
    const int n = m_listViewRecord.size();
    const bool some = n >= 2;
    m_actBack->setEnabled(some && m_nViewRecordPos > 0);
    m_actForward->setEnabled(some && m_nViewRecordPos < n - 1);
}

void CViewHistory::Show(int index) {
    // Covers an empty list too, so callers may pass 0 without checking the size.
    if (index < 0 || index >= m_listViewRecord.size()) {
        return;
    }
    const CFileViewerMgr::ViewerInfo& record = m_listViewRecord[index];
    CFileViewerMgr* preview = m_window.m_fileViewerMgr;
    // When the recorded viewer cannot be shown, the file is opened again from the record's own
    // fields, which is why a record keeps the pattern and search type as well as the file.
    if (!preview->ShowViewer(record.viewer, 0)) {
        preview->OpenFile(record.fileId, record.file, record.pattern, record.searchType, record.cua,
                          record.remoteLibraryId);
    }
}

void CViewHistory::Back() {
    --m_nViewRecordPos;
    // At position 0 the step gives -1 and is taken back: nothing is shown and the follow flag
    // keeps its value.
    if (m_nViewRecordPos < 0) {
        m_nViewRecordPos = 0;
    } else {
        Show(m_nViewRecordPos);
        m_bRecordView = false;
    }
    FixActions();
}

void CViewHistory::Forward() {
    ++m_nViewRecordPos;
    if (m_nViewRecordPos < m_listViewRecord.size()) {
        Show(m_nViewRecordPos);
    } else {
        // Stepping past the end returns to the last record: with 3 records, 2 becomes 3 and then 2
        // again. With an empty list, qMax turns -1 into 0.
        m_nViewRecordPos = qMax(0, m_listViewRecord.size() - 1);
    }
    FixActions();
}

void CViewHistory::FillMenu(QMenu* menu, int from, int to) {
    menu->clear();
    for (int i = from; i < to && i < m_listViewRecord.size(); ++i) {
        const QString& file = m_listViewRecord[i].file;
        QAction* entry = menu->addAction(GetFileIcon(file), QFileInfo(file).fileName());
        // The index ties the entry to its record; MenuEntryChosen reads it back.
        entry->setData(i);
    }
}

void CViewHistory::FillBackMenu() {
    // The current record is in neither menu: with 4 records at position 1, this menu gets record 0
    // and the forward menu gets 2 and 3.
    FillMenu(m_menuBack, 0, m_nViewRecordPos);
}

void CViewHistory::FillForwardMenu() {
    FillMenu(m_menuForward, m_nViewRecordPos + 1, m_listViewRecord.size());
}

void CViewHistory::MenuEntryChosen(QAction* entry) {
    bool ok = false;
    const int index = entry != nullptr ? entry->data().toInt(&ok) : 0;
    // A null entry, or data that is not a number, falls back to the first record.
    Show(ok ? index : 0);
    FixActions();
}
