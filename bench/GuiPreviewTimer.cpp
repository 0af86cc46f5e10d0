// Times the main window's preview (see GuiPreviewTimer.h).
#include "GuiPreviewTimer.h"

#include <QApplication>
#include <QEvent>

#include "preview/FileViewerMgr.h"
#include "preview/TextViewer.h"
#include "window/SXGUI.h"
#include "window/TreeWidget.h"

namespace {

// The texts the preview's goal is set for.
constexpr qint64 kTextLimitBytes = 1024 * 1024;

// A missing tab counts as the welcome page, so callers need no null check of their own.
bool IsWelcome(const QWidget* tab) {
    return tab == nullptr || tab->property("isWelcome").toBool();
}

}  // namespace

CGuiPreviewTimer::CGuiPreviewTimer(CSXGUI& window) {
    m_pList = window.findChild<CTreeWidget*>();
    m_pPreview = window.findChild<CFileViewerMgr*>();
    connect(m_pPreview, &QTabWidget::currentChanged, this, &CGuiPreviewTimer::onCurrentTabChanged);
    m_clock.start();
}

// Times rows until one qualifies. A time-out returns at once with ended false and the file's name;
// when no row is left, ended is true and the other fields keep their defaults.
PreviewRun CGuiPreviewTimer::Run(int timeoutMs) {
    PreviewRun run;
    // Each row tried is timed or passed over for good, so this ends.
    while (QTreeWidgetItem* row = ChooseRow()) {
        const qint64 fileId = row->data(CTreeWidget::ColName, CTreeWidget::RoleFileId).toLongLong();
        run.file = row->text(CTreeWidget::ColName);
        const bool painted = TimeRow(row, timeoutMs);
        // The text is measured before CloseTabs, which takes the viewer away.
        run.textBytes = painted ? m_pViewer->GetText().toUtf8().size() : 0;
        CloseTabs();
        if (!painted) {
            return run;
        }
        // ChooseRow knows only the file's size, so the text is checked here: a 300 KB file that
        // unpacks to 2 MB of text is rejected after its timing. Its id then stays in m_passedOver,
        // and later runs skip the row at once.
        if (m_bFirstPage && run.textBytes > 0 && run.textBytes < kTextLimitBytes) {
            run.ended = true;
            run.ms = m_paintedMs;
            return run;
        }
        m_passedOver.insert(fileId);
    }
    run = PreviewRun();
    run.ended = true;
    return run;
}

QTreeWidgetItem* CGuiPreviewTimer::ChooseRow() const {
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_pList->topLevelItem(i);
        const qint64 fileId = row->data(CTreeWidget::ColName, CTreeWidget::RoleFileId).toLongLong();
        const qint64 size = row->data(CTreeWidget::ColSize, CTreeWidget::RoleSortKey).toLongLong();
        if (size < kTextLimitBytes && !m_passedOver.contains(fileId)) {
            return row;
        }
    }
    return nullptr;
}

void CGuiPreviewTimer::CloseTabs() {
    while (m_pPreview->count() > 0 && !IsWelcome(m_pPreview->widget(0))) {
        m_pPreview->onCloseViewer(0);
    }
    // With no current row, choosing the same row in the next run is a change again and the list
    // signals it.
    m_pList->setCurrentItem(nullptr);
    // The closed viewers go now, not inside the next run's time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// The state is reset and m_bRunning set before the row becomes current, because the slot and the
// event filter ignore whatever happens outside a run. m_clock gives the measured time, while bound
// only limits the wait.
bool CGuiPreviewTimer::TimeRow(QTreeWidgetItem* row, int timeoutMs) {
    CloseTabs();
    m_pViewer = nullptr;
    m_bFirstPage = false;
    m_bMarked = false;
    m_paintedMs = -1;
    m_bRunning = true;
    m_clock.restart();
    m_pList->setCurrentItem(row);
    QElapsedTimer bound;
    bound.start();
    while (m_paintedMs < 0 && bound.elapsed() < timeoutMs) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    m_bRunning = false;
    return m_paintedMs >= 0 && m_pViewer;
}

void CGuiPreviewTimer::onCurrentTabChanged() {
    QWidget* tab = m_pPreview->currentWidget();
    // The first text viewer found in a run is kept; later tab changes don't replace it.
    if (!m_bRunning || m_pViewer || IsWelcome(tab)) {
        return;
    }
    // The new tab is current before its ShowFile starts loading.
    m_pViewer = tab->findChild<CTextViewer*>();
    // Without a text viewer nothing can set m_paintedMs, so the run lasts until its time-out
    // unless another tab with one becomes current.
    if (!m_pViewer) {
        return;
    }
    connect(m_pViewer, &CTextViewer::firstPageShown, this, [this] { m_bFirstPage = true; });
    connect(m_pViewer, &CTextViewer::hitsMarked, this, [this] { m_bMarked = true; });
    m_pViewer->viewport()->installEventFilter(this);
}

// Paints before the hits are marked pass through untimed. The first one after that is sent again
// from here, and m_bPainting lets this nested delivery through to the viewport instead of catching
// it once more. Returning true then keeps the original event from painting a second time.
bool CGuiPreviewTimer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint || !m_bRunning || !m_bMarked || m_bPainting ||
        m_paintedMs >= 0 || !m_pViewer || watched != m_pViewer->viewport()) {
        return false;
    }
    // The run ends when this paint has ended: it is delivered here, then timed.
    m_bPainting = true;
    QCoreApplication::sendEvent(watched, event);
    m_bPainting = false;
    m_paintedMs = m_clock.nsecsElapsed() / 1e6;
    return true;
}
