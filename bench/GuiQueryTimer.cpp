// Times the main window's searches (see GuiQueryTimer.h).
#include "GuiQueryTimer.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "front/SearchMgr.h"
#include "window/SXGUI.h"
#include "window/TreeWidget.h"

namespace {

constexpr int kBeatMs = 16;
// The window does not offer type 0 (word prefix); its default, operators, reads a
// bare word as a word.
constexpr int kWindowDefaultType = 2;

}  // namespace

CGuiQueryTimer::CGuiQueryTimer(CSXGUI& window) : m_window(window) {
    m_pList = window.findChild<CTreeWidget*>();
    m_pPattern = window.findChild<QComboBox*>(QStringLiteral("m_comboPattern"));
    m_pType = window.findChild<QComboBox*>(QStringLiteral("m_comboSearchType"));
    connect(m_pList->model(), &QAbstractItemModel::rowsInserted, this,
            &CGuiQueryTimer::onRowsInserted);
    connect(&window, &CSXGUI::msgSetStatus, this, &CGuiQueryTimer::onSetStatus,
            Qt::QueuedConnection);
    m_heartbeat.setInterval(kBeatMs);
    connect(&m_heartbeat, &QTimer::timeout, this, &CGuiQueryTimer::onBeat);
    m_clock.start();
}

void CGuiQueryTimer::Prepare(int type, const QString& pattern) {
    m_pList->ClearResults();
    const int index = m_pType->findData(type == 0 ? kWindowDefaultType : type);
    m_pType->setCurrentIndex(std::max(index, 0));
    m_pPattern->setEditText(pattern);
    // Return is a window shortcut: the window must be the active one (a message
    // box that was answered may have left no active window).
    QApplication::setActiveWindow(&m_window);
    m_pPattern->lineEdit()->setFocus();
    // Whatever the clearing left for the event loop is done before the clock runs.
    QApplication::processEvents();
}

GuiRun CGuiQueryTimer::Run(int type, const QString& pattern, int timeoutMs) {
    Prepare(type, pattern);
    m_run = GuiRun();
    m_bRunning = true;
    m_clock.restart();
    m_lastBeatNs = 0;
    m_heartbeat.start();
    QTest::keyClick(m_pPattern->lineEdit(), Qt::Key_Return);
    QElapsedTimer bound;
    bound.start();
    while (!Done() && bound.elapsed() < timeoutMs) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    m_heartbeat.stop();
    onBeat();
    m_run.ended = m_run.ended && Done();
    m_bRunning = false;
    return m_run;
}

bool CGuiQueryTimer::Done() const {
    return m_run.ended && !m_pList->IsGenTimerActive() &&
           (m_run.hits == 0 || m_run.firstRowMs >= 0);
}

void CGuiQueryTimer::onRowsInserted() {
    if (m_bRunning && m_run.firstRowMs < 0) {
        m_run.firstRowMs = m_clock.nsecsElapsed() / 1e6;
    }
}

void CGuiQueryTimer::onSetStatus(const quint32& status) {
    if (!m_bRunning || status != 0 || m_run.ended) {
        return;
    }
    m_run.ended = true;
    m_run.hits = CSearchMgr::Instance()->Counter().RowCount();
}

void CGuiQueryTimer::onBeat() {
    const qint64 now = m_clock.nsecsElapsed();
    m_run.longestGapMs = std::max(m_run.longestGapMs, (now - m_lastBeatNs) / 1e6);
    m_lastBeatNs = now;
}
