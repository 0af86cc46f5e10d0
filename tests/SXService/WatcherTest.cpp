// Change watching end to end with real inotify on a test tree: the listener's
// intervals are shortened, the indexer writes a real index, and the index
// manager's sync by path is stood in for by a recorder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <vector>

#include "IndexerTestTree.h"
#include "RawNamedFile.h"
#include "TestEnvironment.h"
#include "indexer/ChangeListener.h"
#include "indexer/FileSearcher.h"
#include "indexer/Watcher.h"
#include "rules/IndexRule.h"
#include "rules/IndexRuleMgr.h"
#include "settings/SettingAccess.h"
#include "store/Index.h"

namespace {

// Takes every file of a walk and indexes nothing: only the folders matter here.
class CWalkOnly : public IFileSearchCallback {
public:
    void OnFile(const FileSearchEntry&, bool) override {}
    bool IsStopped() override { return false; }
    bool IsExtensionLimited(const QString&) override { return false; }
    bool IsPathIncluded(const QString&) override { return true; }
    bool IsFileIndexed(const QString&) override { return true; }
    bool IsNewExtension(const QString&) override { return false; }
};

// Keeps every stored type's rule text and puts it back, so the tests after one
// that changes them see the store as it was.
class CSavedRules {
public:
    CSavedRules() {
        QStringList types;
        GetFileTypeList(types, false, true);
        for (const QString& type : qAsConst(types)) {
            m_rules.insert(type, GetFileTypeRule(type));
        }
    }
    ~CSavedRules() {
        for (auto it = m_rules.cbegin(); it != m_rules.cend(); ++it) {
            SetFileTypeRule(it.key(), it.value());
        }
        CIndexRuleMgr::Instance()->Reload();
    }
    QStringList Types() const { return m_rules.keys(); }

private:
    QHash<QString, QString> m_rules;
};

class WatcherTest : public CIndexerTestTree {
protected:
    void SetUp() override {
        qputenv("SX_CHANGE_COMMIT_MS", "100");
        qputenv("SX_CHANGE_QUIET_MS", "50");
        CIndexerTestTree::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        if (IsIgnoredChangePath(m_root + "/probe.txt")) {
            GTEST_SKIP() << "the build folder lies below a tmp, temp or cache folder, "
                            "whose changes are ignored by design";
        }
        ASSERT_TRUE(QDir().mkpath(m_root + "/sub"));
        ASSERT_TRUE(QDir().mkpath(m_root + "/old.data"));
        ASSERT_TRUE(m_indexer->LoadIndexes());
        m_indexer->Start();
        m_watcher.reset(new CWatcher(m_indexer.get()));
        m_watcher->SetFolderSync([this](const QString& folder) { m_synced << folder; });
        m_watcher->Start();
        for (const QString& dir : {m_root, m_root + "/sub", m_root + "/old.data"}) {
            WatchWalkedFolder(dir);
        }
        ASSERT_TRUE(sxtest::WaitUntil([&] { return m_watcher->WatchCount() == 3; }, 5000));
    }
    void TearDown() override {
        m_watcher.reset();
        CIndexerTestTree::TearDown();
    }
    // The index is the data root's, shared by the tests of one run: these look only
    // at the paths a test made.
    bool Holds(const QString& path) { return IndexPaths().values().contains(path); }
    bool WaitForHeld(const QStringList& paths) {
        return sxtest::WaitUntil(
            [&] {
                return std::all_of(paths.cbegin(), paths.cend(),
                                   [&](const QString& path) { return Holds(path); });
            },
            20000);
    }
    bool WaitForRemoved(const QStringList& paths) {
        QSet<qint64> wanted;
        for (const QString& path : paths) {
            wanted.insert(GetPathFileId(path));
        }
        return sxtest::WaitUntil([&] { return RemovedIds() == wanted; }, 20000);
    }

    std::unique_ptr<CWatcher> m_watcher;
    QStringList m_synced;
};

TEST_F(WatcherTest, ChangesInWatchedFoldersReachTheIndex) {
    const QString a = MakeFile("a.txt", "alpha");
    const QString b = MakeFile("sub/b.txt", "beta");
    const QString c = MakeFile("old.data/c.txt", "gamma");
    MakeFile("sub/skip.txt~", "backup");
    ASSERT_TRUE(WaitForPaths({a, b, c}));

    // Modified: the new size reaches the index.
    MakeFile("a.txt", "alpha, written again");
    ASSERT_TRUE(sxtest::WaitUntil(
        [&] {
            QHash<qint64, FileStat> stats;
            m_indexer->GetIndex(m_drive)->LoadFileStats(stats);
            return stats.value(GetPathFileId(a)).size == 20;
        },
        20000));

    // Deleted, and moved out.
    const QString outside = sxtest::MakeTempDir("outside");
    ASSERT_TRUE(QFile::remove(b));
    ASSERT_TRUE(QFile::rename(a, outside + "/a.txt"));
    ASSERT_TRUE(WaitForRemoved({a, b}));

    // Moved in: a file and a folder with a file.
    ASSERT_TRUE(sxtest::WriteFile(outside + "/x.txt", "moved in"));
    ASSERT_TRUE(sxtest::WriteFile(outside + "/folder/y.txt", "moved in with its folder"));
    const int before = GetFileTypeTotal(".txt");
    ASSERT_TRUE(QFile::rename(outside + "/x.txt", m_root + "/x.txt"));
    ASSERT_TRUE(QDir().rename(outside + "/folder", m_root + "/folder"));
    ASSERT_TRUE(WaitForPaths({a, b, c, m_root + "/x.txt"}));
    EXPECT_EQ(GetFileTypeTotal(".txt"), before + 1);
    ASSERT_TRUE(sxtest::WaitUntil([&] { return m_synced.contains(m_root + "/folder"); }, 20000));

    // A new subfolder is watched at once: its files arrive.
    ASSERT_TRUE(QDir().mkdir(m_root + "/fresh"));
    ASSERT_TRUE(sxtest::WaitUntil([&] { return m_watcher->WatchCount() == 5; }, 5000));
    const QString d = MakeFile("fresh/d.txt", "delta");
    ASSERT_TRUE(WaitForPaths({a, b, c, m_root + "/x.txt", d}));
    EXPECT_TRUE(m_synced.contains(m_root + "/fresh"));

    // A removed folder whose name has a dot is a folder: its files leave.
    ASSERT_TRUE(QDir(m_root + "/old.data").removeRecursively());
    ASSERT_TRUE(WaitForRemoved({a, b, c}));
}

TEST_F(WatcherTest, StoppedWatcherIgnoresChanges) {
    m_watcher->Stop();
    EXPECT_FALSE(m_watcher->isRunning());
    const QString late = MakeFile("late.txt", "after stop");
    m_watcher->OnFileModified(late);
    EXPECT_FALSE(Holds(late));
}

// The handlers only post their indexer calls: the index manager's thread,
// which runs them, never waits for room in the indexer's queues.
TEST_F(WatcherTest, IndexerCallsOfTheHandlersGoToTheJobPoster) {
    std::vector<std::function<void()>> jobs;
    m_watcher->SetJobPoster([&jobs](std::function<void()> job) {
        jobs.push_back(std::move(job));
        return true;
    });
    const QString a = MakeFile("posted.txt", "posted words");
    m_watcher->OnFileModified(a);
    m_watcher->OnFileRemoved(m_root + "/old.data/");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_FALSE(Holds(a));
    jobs.front()();
    EXPECT_TRUE(WaitForHeld({a}));
}

}  // namespace

TEST_F(WatcherTest, FoldersOfAWalkAreWatched) {
    ASSERT_TRUE(QDir().mkpath(m_root + "/walked/deep"));
    std::atomic<bool> stop{false};
    CWalkOnly callback;
    CFileSearcher(m_root + "/walked", &stop).Search({".txt"}, &callback);
    ASSERT_TRUE(sxtest::WaitUntil([&] { return m_watcher->WatchCount() == 5; }, 5000));

    const QString file = MakeFile("walked/deep/new.txt", "found later");
    EXPECT_TRUE(WaitForHeld({file}));
}

// Only folders the rules index get watches: an excluded folder below a walked
// ancestor gets none, whether a walk lists it or it appears later, while its
// indexed siblings are watched and their new files indexed.
TEST_F(WatcherTest, FoldersTheRulesExcludeGetNoWatch) {
    const QStringList excluded{m_root + "/walked/skip", m_root + "/walked/later"};
    const CSavedRules saved;  // every type's rule: any of them could index a folder
    for (const QString& type : saved.Types()) {
        SetRule(type, IndexRuleExclude, excluded);
    }
    ASSERT_TRUE(QDir().mkpath(m_root + "/walked/skip/deep"));
    ASSERT_TRUE(QDir().mkpath(m_root + "/walked/keep"));
    std::atomic<bool> stop{false};
    CWalkOnly callback;  // admits every folder: the watcher alone must refuse
    CFileSearcher(m_root + "/walked", &stop).Search({".txt"}, &callback);
    ASSERT_TRUE(sxtest::WaitUntil([&] { return m_watcher->WatchCount() == 5; }, 5000));

    // New folders: the excluded one is created first, so once the second is
    // watched the first has been judged.
    ASSERT_TRUE(QDir().mkdir(m_root + "/walked/later"));
    ASSERT_TRUE(QDir().mkdir(m_root + "/walked/fresh"));
    ASSERT_TRUE(sxtest::WaitUntil([&] { return m_watcher->WatchCount() >= 6; }, 5000));
    EXPECT_EQ(m_watcher->WatchCount(), 6);
    ASSERT_TRUE(QDir().rmdir(m_root + "/walked/fresh"));  // its watch was the new one
    ASSERT_TRUE(sxtest::WaitUntil([&] { return m_watcher->WatchCount() == 5; }, 5000));

    const QString hidden = MakeFile("walked/later/hidden.txt", "excluded words");
    const QString kept = MakeFile("walked/keep/kept.txt", "kept words");
    EXPECT_TRUE(WaitForHeld({kept}));
    EXPECT_FALSE(Holds(hidden));
}

// A file whose name is not valid UTF-8 reaches the index under its decoded name,
// as the walker reports it.
TEST_F(WatcherTest, FileWithInvalidUtf8NameIsIndexedUnderItsDecodedName) {
    const QString good = MakeFile("sub/good.txt", "good words");
    const QString decoded =
        sxtest::WriteRawNamedFile(QFile::encodeName(m_root) + "/sub/bad\xff.txt", "bad words");
    ASSERT_FALSE(decoded.isEmpty());
    EXPECT_TRUE(WaitForHeld({good, decoded}));
}
