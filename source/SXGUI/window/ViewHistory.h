// The previews opened since the last search (the view history) behind the
// toolbar's Back and Forward buttons, each with a drop-down menu of the records on
// its side. A record is what a preview tab shows (CFileViewerMgr::ViewerInfo); two
// are the same record when all but the viewer agree, so a file shown again moves
// to the end. The current position moves with Back, Forward and new records (while
// following the newest), not with the menus. A record whose tab was closed is
// opened again. Records live in memory only and go with every new search.
// Back and Forward are on only from two records on, each where it has somewhere to
// go. Every new record is also written to the search history (CHistoryController).
// Main thread; owned by the window.
#pragma once

#include <QList>
#include <QObject>

#include "preview/FileViewerMgr.h"

class CSXGUI;
class QAction;
class QMenu;
class QToolBar;

class CViewHistory : public QObject {
    Q_OBJECT
public:
    explicit CViewHistory(CSXGUI& window);

    // Adds Back and Forward with their menus to toolBar; once.
    void Build(QToolBar* toolBar);

    static bool SameRecord(const CFileViewerMgr::ViewerInfo& a,
                           const CFileViewerMgr::ViewerInfo& b);

    // A new search: no records, position 0, following the newest.
    void Clear();
    void SetFollowNewest(bool follow) { m_bRecordView = follow; }
    void Add(const CFileViewerMgr::ViewerInfo& record);
    void FixActions();
    void Show(int index);
    void Back();
    void Forward();
    void FillBackMenu();
    void FillForwardMenu();
    void MenuEntryChosen(QAction* entry);

    const QList<CFileViewerMgr::ViewerInfo>& Records() const { return m_listViewRecord; }
    int Position() const { return m_nViewRecordPos; }

private:
    QAction* MakeButton(int textId, const char* icon, QKeySequence::StandardKey keys, QMenu** menu);
    void FillMenu(QMenu* menu, int from, int to);

    CSXGUI& m_window;
    QAction* m_actBack = nullptr;
    QAction* m_actForward = nullptr;
    QMenu* m_menuBack = nullptr;
    QMenu* m_menuForward = nullptr;
    bool m_bRecordView = true;
    int m_nViewRecordPos = 0;
    QList<CFileViewerMgr::ViewerInfo> m_listViewRecord;
};
