// A recording search callback; see the header.
#include "RemoteSearchRecorder.h"

namespace sxtest {

// Turns each search report into a short string and keeps them in one list under a mutex, so tests
// can poll while search threads add. Hits 5 and 6 of library 1 become "rows:5@1,6@1".
void RemoteSearchRecorder::OnResultRows(const QList<CSearchHit>& rows) {
    QStringList ids;
    for (const CSearchHit& row : rows) {
        ids << QString("%1@%2").arg(row.fileId).arg(row.extra);
    }
    Add("rows:" + ids.join(','));
}

QStringList RemoteSearchRecorder::Events() {
    QMutexLocker lock(&m_mutex);
    return m_events;
}

// Matches whole events: "done:1" is not found in "done:10".
bool RemoteSearchRecorder::Has(const QString& event) {
    return Events().contains(event);
}

void RemoteSearchRecorder::Add(const QString& event) {
    QMutexLocker lock(&m_mutex);
    m_events << event;
}

}  // namespace sxtest
