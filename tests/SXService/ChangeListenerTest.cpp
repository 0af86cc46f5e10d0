// The change listener: which paths it drops, what a batch keeps per path, and
// when a batch is handed over (quiet file system, or too many busy ticks).
// Intervals are shortened through SX_CHANGE_COMMIT_MS and SX_CHANGE_QUIET_MS.
#include <gtest/gtest.h>

#include <QPair>
#include <QVector>

#include "ChildProcess.h"
#include "TestEnvironment.h"
#include "indexer/ChangeHandler.h"
#include "indexer/ChangeListener.h"

namespace {

// Records the handler calls in order: (action, path).
class RecordingHandler : public IChangeHandler {
public:
    void OnFileAdded(const QString& path) override { calls.append({FW::Added, path}); }
    void OnFileRemoved(const QString& path) override { calls.append({FW::Removed, path}); }
    void OnFileModified(const QString& path) override { calls.append({FW::Modified, path}); }
    QVector<QPair<int, QString>> calls;
};

TEST(ChangeListenerFilterTest, DropsTemporaryCacheLockAndLogPathsOnly) {
    struct Case {
        const char* path;
        bool ignored;
    };
    // The kept rows are near misses of the dropped ones: "blog", "catalog.pdf" and "mydb" contain
    // "log" or "db", and "tempo" begins with "temp", so a plain substring match would fail here.
    // Upper-case rows such as "a.TMP" and "store.DB" pin matching without regard to case.
    const Case kCases[] = {
        {"/home/u/report.docx~", true},
        {"/home/u/~$report.docx", true},
        {"/home/u/db.sqlite-journal", true},
        {"/home/u/x.lock", true},
        {"/home/u/a.TMP", true},
        {"/home/u/data.db-wal", true},
        {"/tmp/a.txt", true},
        {"/TMP/a.txt", true},
        {"/var/tmp/a.txt", true},
        {"/home/u/.cache/x.txt", true},
        {"/home/u/Cache/x.txt", true},
        {"/home/u/Temp/x.txt", true},
        {"/home/u/app.log", true},
        {"/home/u/store.DB", true},
        {"/home/u/core.dmp", true},
        {"/home/u/Documents/template.docx", false},
        {"/home/u/blog/a.txt", false},
        {"/home/u/mydb/a.txt", false},
        {"/home/u/catalog.pdf", false},
        {"/home/u/feedback.txt", false},
        {"/home/u/technology/a.txt", false},
        {"/home/u/tempo/a.txt", false},
        {"/home/u/old.data/", false},
        {"/home/u/cache/", true},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(IsIgnoredChangePath(c.path), c.ignored) << c.path;
    }
}

class ChangeListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SX_RUN_IN_OWN_PROCESS();
        // Both intervals are set before the listener is built, so it finds them whenever it reads
        // them. The quiet time of 150 ms spans three ticks of 50 ms.
        qputenv("SX_CHANGE_COMMIT_MS", "50");
        qputenv("SX_CHANGE_QUIET_MS", "150");
        m_listener.reset(new CChangeListener());
        m_listener->SetWatcher(&m_handler);
    }
    // The folder ends in "/", because folder and name are expected to join into the full path, as
    // in "/home/u/docs/" and "a.txt".
    void Report(const QString& name, FW::FileAction action) {
        m_listener->OnFileChange(1, "/home/u/docs/", name, action);
    }

    RecordingHandler m_handler;
    // Declared after the handler so that it is destroyed first: the listener holds a pointer to
    // m_handler.
    std::unique_ptr<CChangeListener> m_listener;
};

TEST_F(ChangeListenerTest, BatchKeepsTheLatestActionPerPathAndHandsOverInPathOrder) {
    // Paths are reported from d down to a, so the expected order from a to d cannot come from the
    // order of arrival.
    Report("d.txt", FW::Modified);
    Report("d.txt", FW::Modified);
    Report("d.txt", FW::Modified);
    Report("c.txt", FW::Added);
    Report("c.txt", FW::Modified);
    Report("b.txt", FW::Modified);
    Report("b.txt", FW::Removed);
    // A removal followed by an addition must end as Added, and the addition of c.txt followed by a
    // change as Modified: the last report wins and nothing is merged.
    Report("a.txt", FW::Removed);
    Report("a.txt", FW::Added);
    Report("e.txt~", FW::Modified);                   // dropped
    Report("f.txt", static_cast<FW::FileAction>(7));  // not an action

    ASSERT_TRUE(sxtest::WaitUntil([&] { return !m_handler.calls.isEmpty(); }, 5000));
    const QVector<QPair<int, QString>> expected = {
        {FW::Added, "/home/u/docs/a.txt"},
        {FW::Removed, "/home/u/docs/b.txt"},
        {FW::Modified, "/home/u/docs/c.txt"},
        {FW::Modified, "/home/u/docs/d.txt"},
    };
    // Eleven reports shrink to four calls. Comparing the whole list checks count, order and action
    // together, and shows that e.txt~ and f.txt left no trace.
    EXPECT_EQ(m_handler.calls, expected);

    // The batch was emptied: later ticks hand over nothing more.
    const int handed = m_handler.calls.size();
    // Waiting 400 ms covers the quiet time and several more ticks, so a batch handed over twice
    // would show up.
    EXPECT_FALSE(sxtest::WaitUntil([&] { return m_handler.calls.size() != handed; }, 400));
}

TEST_F(ChangeListenerTest, SteadyActivityDelaysTheHandOverOnlyForABoundedNumberOfTicks) {
    // A change every 20 ms: the file system is never quiet for 150 ms.
    int n = 0;
    const bool handed = sxtest::WaitUntil(
        [&] {
            // The condition itself makes the activity: each poll reports a new name (f0.txt,
            // f1.txt and so on), so the batch grows until the first hand-over ends the wait.
            Report(QStringLiteral("f%1.txt").arg(n++), FW::Modified);
            return !m_handler.calls.isEmpty();
        },
        5000);
    ASSERT_TRUE(handed);
    EXPECT_GE(m_handler.calls.size(), 2);  // every path touched meanwhile
}

}  // namespace
