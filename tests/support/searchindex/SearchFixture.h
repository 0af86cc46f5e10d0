// Helpers for tests of searches: a recording ISearchCallBack (the search manager's
// and the remote server's view of a search) that can hold a search inside its
// first batch, and a fixture that writes a real index with the index writer from
// documents made in the test and opens it as the search program does.
#pragma once

#include <gtest/gtest.h>

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

#include "IndexWriterFixture.h"
#include "search/Search.h"
#include "search/SearchCallBack.h"

namespace sxtest {

class RecordingSearchCallBack : public ISearchCallBack {
public:
    explicit RecordingSearchCallBack(qint64 searchId = 1) : m_searchId(searchId) {}
    virtual ~RecordingSearchCallBack() = default;

    qint64 GetSearchId() override { return m_searchId; }
    void OnResultRows(const QList<CSearchHit>& rows) override;
    void OnRowCount(int count) override;
    void OnIndexSearchesStarted(int) override {}
    void OnIndexSearchFinished() override;
    void OnIndexStatus(const QString& drive, int status) override;
    void OnSearchDone(int code) override;

    // The next OnResultRows signals m_entered and waits (bounded) for m_release.
    void HoldNextBatch() { m_hold = true; }
    QSemaphore m_entered;
    QSemaphore m_release;

    // Runs the event loop until the end was reported (bounded).
    bool WaitFinished(int timeoutMs = 20000);
    // "count N", "rows N", "done N" and "end" in the order they came.
    QStringList Events();
    QList<int> Counts();
    QList<int> Batches();
    QSet<qint64> Ids();
    int Finished();
    QList<int> Statuses();

private:
    qint64 m_searchId;
    QMutex m_mutex;
    QStringList m_events;
    QList<int> m_counts;
    QList<int> m_batches;
    QSet<qint64> m_ids;
    QList<int> m_statuses;
    int m_finished = 0;
    bool m_hold = false;
};

// The names of the ids (by names), sorted; "<unknown N>" for an id it lacks.
QStringList SortedNamesOf(const QHash<qint64, QString>& names, const QSet<qint64>& ids);

class SearchIndexTest : public IndexWriterTest {
protected:
    void TearDown() override;

    // Writes the documents (name in the volume -> text) into a new index, closes
    // the writer and loads a CSearch on it.
    void BuildIndex(const QList<QPair<QString, QString>>& docs);
    CSearch& Search() { return *m_search; }
    // Runs one search to its end and returns the file names (relative to the
    // volume, sorted) of the hits; fails the test when the end does not come.
    QStringList Find(const QString& pattern, int type, const QString& folders = "*",
                     const QString& names = "*", const QString& exts = "*", bool invert = false);
    QStringList NamesOf(const QSet<qint64>& ids) const;

    RecordingSearchCallBack m_owner;  // the constructor's callback
    QHash<qint64, QString> m_names;
    std::unique_ptr<CSearch> m_search;
};

}  // namespace sxtest
