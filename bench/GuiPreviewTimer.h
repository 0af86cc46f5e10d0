// Times the main window's preview for the "gui" benchmark, the way a user opens it:
// once a search has ended, a row of the result list is made current (what a click
// or Down does), the window opens the preview after its short timer, and the new
// tab's text viewer loads the row's text, shows its first page (firstPageShown),
// marks the pattern's hits (hitsMarked) and moves to the first of them. One run is
// timed from making the row current to the end of the viewer's first paint after
// its hits were marked: the page a user first sees with its hits.
//
// The row: the first from the top of the list whose file is under 1 MB and whose
// text, once shown, is not empty and under 1 MB (UTF-8); a row whose text proves
// otherwise is passed over for the rest of the benchmark and the next one tried.
// Before and after each row the preview's tabs are closed (as their close buttons
// do) and the closed viewers deleted: the preview opens anew rather than
// re-selecting the tab that already shows the row, and the searches timed between
// runs meet the window as it was before any preview.
// Main thread (the waits run its event loop).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class CFileViewerMgr;
class CSXGUI;
class CTextViewer;
class CTreeWidget;
class QTreeWidgetItem;

struct PreviewRun {
    bool ended = false;  // the run was painted within the bound, or no row qualified
    double ms = -1;      // -1: no row qualified
    qint64 textBytes = 0;
    QString file;
};

class CGuiPreviewTimer : public QObject {
    Q_OBJECT
public:
    explicit CGuiPreviewTimer(CSXGUI& window);

    // One run on the current results; waits at most timeoutMs for each row tried.
    PreviewRun Run(int timeoutMs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onCurrentTabChanged();

private:
    QTreeWidgetItem* ChooseRow() const;
    void CloseTabs();
    // Times row; false when it was not painted within the bound.
    bool TimeRow(QTreeWidgetItem* row, int timeoutMs);

    CTreeWidget* m_pList = nullptr;
    CFileViewerMgr* m_pPreview = nullptr;
    QPointer<CTextViewer> m_pViewer;
    QSet<qint64> m_passedOver;
    QElapsedTimer m_clock;
    bool m_bRunning = false;
    bool m_bFirstPage = false;
    bool m_bMarked = false;
    bool m_bPainting = false;
    double m_paintedMs = -1;
};
