// An ISearchCallBack that records every report in order ("rows:<ids>@<library>",
// "count:<n>", "finished", "done:<code>") under a fixed search id, for tests of
// remote searches. Any thread.
#pragma once

#include <QMutex>
#include <QStringList>

#include "search/SearchCallBack.h"

namespace sxtest {

class RemoteSearchRecorder : public ISearchCallBack {
public:
    explicit RemoteSearchRecorder(qint64 searchId) : m_searchId(searchId) {}

    qint64 GetSearchId() override { return m_searchId; }
    void OnResultRows(const QList<CSearchHit>& rows) override;
    void OnRowCount(int count) override { Add(QString("count:%1").arg(count)); }
    void OnIndexSearchesStarted(int count) override { Add(QString("started:%1").arg(count)); }
    void OnIndexSearchFinished() override { Add("finished"); }
    void OnIndexStatus(const QString&, int) override {}
    void OnSearchDone(int code) override { Add(QString("done:%1").arg(code)); }

    QStringList Events();
    bool Has(const QString& event);

private:
    void Add(const QString& event);

    const qint64 m_searchId;
    QMutex m_mutex;
    QStringList m_events;
};

}  // namespace sxtest
