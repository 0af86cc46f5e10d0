// Search test helpers; see the header.
#include "SearchFixture.h"

#include <QMutexLocker>

#include "DocFile.h"
#include "TestEnvironment.h"

namespace sxtest {

namespace {

// Bound of a hold inside the callback, so a broken test cannot hang.
constexpr int kHoldLimitMs = 20000;

}  // namespace

// The batch is recorded before the hold begins, so a test woken by m_entered already finds it in
// Events() and Ids(). The wait is outside the lock so that those getters do not block, and the
// flag is cleared so that later batches pass.
void RecordingSearchCallBack::OnResultRows(const QList<CSearchHit>& rows) {
    bool hold = false;
    {
        QMutexLocker locker(&m_mutex);
        m_events << QString("rows %1").arg(rows.size());
        m_batches << rows.size();
        for (const CSearchHit& hit : rows) {
            // A set, so a file reported twice counts once here, while m_batches keeps the raw row
            // counts.
            m_ids.insert(hit.fileId);
        }
        hold = m_hold;
        m_hold = false;
    }
    if (hold) {
        m_entered.release();
        m_release.tryAcquire(1, kHoldLimitMs);
    }
}

void RecordingSearchCallBack::OnRowCount(int count) {
    QMutexLocker locker(&m_mutex);
    m_events << QString("count %1").arg(count);
    m_counts << count;
}

// WaitFinished waits for this counter and not for OnSearchDone, so its return says nothing about a
// "done" event.
void RecordingSearchCallBack::OnIndexSearchFinished() {
    QMutexLocker locker(&m_mutex);
    m_events << "end";
    ++m_finished;
}

void RecordingSearchCallBack::OnSearchDone(int code) {
    QMutexLocker locker(&m_mutex);
    m_events << QString("done %1").arg(code);
}

// Statuses go to their own list only; they do not show up in Events().
void RecordingSearchCallBack::OnIndexStatus(const QString&, int status) {
    QMutexLocker locker(&m_mutex);
    m_statuses << status;
}

// The condition takes m_mutex through Finished(), so the caller must not hold it: the mutex is not
// recursive and would deadlock.
bool RecordingSearchCallBack::WaitFinished(int timeoutMs) {
    return WaitUntil([this] { return Finished() > 0; }, timeoutMs);
}

// Like the other getters, returns a copy made under the lock, so the caller can read it while
// callbacks still arrive.
QStringList RecordingSearchCallBack::Events() {
    QMutexLocker locker(&m_mutex);
    return m_events;
}

QList<int> RecordingSearchCallBack::Counts() {
    QMutexLocker locker(&m_mutex);
    return m_counts;
}

QList<int> RecordingSearchCallBack::Batches() {
    QMutexLocker locker(&m_mutex);
    return m_batches;
}

QSet<qint64> RecordingSearchCallBack::Ids() {
    QMutexLocker locker(&m_mutex);
    return m_ids;
}

int RecordingSearchCallBack::Finished() {
    QMutexLocker locker(&m_mutex);
    return m_finished;
}

QList<int> RecordingSearchCallBack::Statuses() {
    QMutexLocker locker(&m_mutex);
    return m_statuses;
}

// The search is closed before the base class destroys a remaining writer, and while m_owner, which
// it was given as its callback, still exists.
void SearchIndexTest::TearDown() {
    if (m_search) {
        m_search->Close();
        m_search.reset();
    }
    IndexWriterTest::TearDown();
}

// The writer is destroyed before the search loads, so that what it flushes is in the file by then.
// The id of each document is stored with its name, which lets NamesOf turn hits back into names.
void SearchIndexTest::BuildIndex(const QList<QPair<QString, QString>>& docs) {
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    for (const auto& doc : docs) {
        const auto file = MakeDoc(doc.first, doc.second);
        m_names.insert(file->GetFileId(), doc.first);
        ASSERT_TRUE(index.AddFile(file, true)) << doc.first.toStdString();
    }
    DestroyIndex();
    m_search = std::make_unique<CSearch>(m_volume, m_indexDir, &m_owner);
    ASSERT_TRUE(m_search->Load());
}

// Besides returning names, this checks the reporting of each search: one end, one row count, and a
// count equal to the number of distinct ids. Batches of 2 and 1 different files need a count of 3;
// a file sent twice would fail the test.
QStringList SearchIndexTest::Find(const QString& pattern, int type, const QString& folders,
                                  const QString& names, const QString& exts, bool invert) {
    RecordingSearchCallBack callback;
    m_search->Search(pattern, folders, names, exts, type, invert, &callback);
    EXPECT_TRUE(callback.WaitFinished()) << pattern.toStdString();
    EXPECT_EQ(callback.Finished(), 1);
    EXPECT_EQ(callback.Counts().size(), 1) << callback.Events().join(", ").toStdString();
    // The expectations above do not stop the function, and first() must not be called on an empty
    // list.
    if (!callback.Counts().isEmpty()) {
        EXPECT_EQ(callback.Counts().first(), callback.Ids().size()) << pattern.toStdString();
    }
    return NamesOf(callback.Ids());
}

QStringList SearchIndexTest::NamesOf(const QSet<qint64>& ids) const {
    return SortedNamesOf(m_names, ids);
}

// A QSet has no fixed order, so the names are sorted to make results comparable. With names 3
// "a.txt" and 7 "b.txt", the ids 7, 3 and 9 give "<unknown 9>", "a.txt", "b.txt", as "<" sorts
// before letters.
QStringList SortedNamesOf(const QHash<qint64, QString>& names, const QSet<qint64>& ids) {
    QStringList sorted;
    for (qint64 id : ids) {
        sorted << names.value(id, QString("<unknown %1>").arg(id));
    }
    sorted.sort();
    return sorted;
}

}  // namespace sxtest
