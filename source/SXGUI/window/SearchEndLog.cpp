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
    if (status != 0) {
        return;
    }
    CSearchCounter& counter = m_pSearchMgr->Counter();
    SX_LOG(QStringLiteral("Search ended with %1 hits in %2 ms.")
               .arg(counter.RowCount())
               .arg(counter.SearchTime()));
}
