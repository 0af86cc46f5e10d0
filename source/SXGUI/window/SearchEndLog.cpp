// The search-end log line (see SearchEndLog.h).
#include "window/SearchEndLog.h"

#include "front/SearchMgr.h"
#include "log/Logger.h"
#include "window/SXGUI.h"

CSearchEndLog::CSearchEndLog(CSXGUI* window, CSearchMgr* searchMgr)
    : QObject(window), m_pSearchMgr(searchMgr) {
    connect(window, &CSXGUI::msgSetStatus, this, &CSearchEndLog::onSetStatus, Qt::QueuedConnection);
}

void CSearchEndLog::onSetStatus(const quint32& status) {
    CSearchCounter& counter = m_pSearchMgr->Counter();
    // The end of a replaced search, queued before the newer one began, is not logged.
    if (status != 0 || counter.IsRunning()) {
        return;
    }
    SX_LOG(QStringLiteral("Search ended with %1 hits in %2 ms.")
               .arg(counter.RowCount())
               .arg(counter.SearchTime()));
}
