// The search history's entry point; see the header. User-interface thread.
#include "MyTrack/HistoryController.h"

#include <QWidget>

#include "MyTrack/QuickHistoryView.h"

// Stands between the history store and its window: records read or inserted through m_db are
// passed to the view, while deletions and preview requests come back from it as signals. LoadAll
// runs before a record is added, since the view looks for an equal record among the rows it holds.
// The view is a child of the parent widget and may be gone first, hence the null tests.
CHistoryController::CHistoryController(QWidget* parent)
    : QObject(parent), m_view(new CQuickHistoryView(parent)) {
    connect(m_view, qOverload<int>(&CQuickHistoryView::delDBHistory), this,
            qOverload<int>(&CHistoryController::delHistory));
    connect(m_view, qOverload<QVector<int>>(&CQuickHistoryView::delDBHistory), this,
            qOverload<QVector<int>>(&CHistoryController::delHistory));
    connect(m_view, &CQuickHistoryView::msgShowFile, this, &CHistoryController::msgShowFile);
    m_db = std::make_unique<CDatabaseOperator>();
}

CHistoryController::~CHistoryController() = default;

CQuickHistoryView* CHistoryController::View() const {
    return m_view;
}

// AddRows empties m_rows, so later calls hand over an empty list. They still matter: the view then
// refills its tree from the rows it took back when it was closed.
bool CHistoryController::LoadAll() {
    if (!m_loaded) {
        m_loaded = m_db->GetHistory(m_rows);
    }
    if (m_view != nullptr) {
        m_view->AddRows(m_rows);
    }
    return m_loaded;
}

void CHistoryController::ShowHistory() {
    LoadAll();
    if (m_view == nullptr) {
        return;
    }
    m_view->showNormal();
    m_view->raise();
    m_view->activateWindow();
}

bool CHistoryController::AddRecord(const QString& searchWords, const QString& name,
                                   const QString& path) {
    if (!m_loaded) {
        LoadAll();
    }
    int duplicate = -1;
    const bool found = m_view != nullptr && m_view->FindRecord(searchWords, name, path, duplicate);
    // Stored first: a failed insert must not cost the older record too.
    if (!m_db->InsertHistory(searchWords, name, path)) {
        return false;
    }
    if (found) {
        // The view emits delDBHistory, which leads back to delHistory here and removes the stored
        // row.
        m_view->delHistory(duplicate);
    }
    HistoryRows last;
    if (!m_db->GetLastHistory(last) || last.isEmpty()) {
        return false;
    }
    if (m_view == nullptr) {
        return true;
    }
    // Flag and ID must be set before AddRows, which uses them to put the row first in its group.
    CQuickHistoryView::SetNewRecordPending(true);
    m_view->SetNewestId(last.first().first().toInt());
    m_view->AddRows(last);
    return true;
}

void CHistoryController::delHistory(int iHistoryId) {
    m_db->DeleteHistory(iHistoryId);
}

void CHistoryController::delHistory(QVector<int> ids) {
    m_db->DeleteHistories(ids);
}
