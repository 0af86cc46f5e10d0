// The programming interface's pool of idle index connections, over a real index
// written by the index writer: answers stay the same when connections are reused;
// Flush drops the idle ones and the rows written since show; the merge lease leaves
// no connection open on the index file and pooling resumes once it ends; a
// replaced index file and a failed connection are never reused; eight threads
// asking at once get the right answers; the pool never keeps more than its capacity.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <vector>

#include "SearchFixture.h"
#include "TestEnvironment.h"
#include "search/IndexConnectionPool.h"
#include "search/Search.h"
#include "search/SearchPrivate.h"
#include "store/IdxSQLite3DB.h"
#include "store/Index.h"

namespace {

constexpr qint64 kAllTime = 2147483647;

class IndexConnectionPoolTest : public sxtest::SearchIndexTest {
protected:
    void SetUp() override {
        SearchIndexTest::SetUp();
        BuildIndex({{"a.txt", "apple banana"}, {"b.txt", "apple cherry"}, {"c.txt", "kiwi"}});
    }

    CIndexConnectionPool& Pool() { return *Search().Private()->taskConnections; }

    int Count(const QString& pattern) {
        return Search().GetSearchResultCountV3(pattern, m_volume, "*", 0, kAllTime);
    }

    QStringList PagePaths(const QString& pattern) {
        QVariantList rows;
        Search().GetSearchResultV3(rows, pattern, m_volume, "*", 100, 0, 0, 0, kAllTime);
        QStringList paths;
        for (const QVariant& row : rows) {
            paths << row.toStringList().value(3);
        }
        paths.sort();
        return paths;
    }

    // A task gives its connection back before it replies: once the answer is in,
    // the count is exact (the wait is a bound, not a pause).
    bool WaitIdle(int count) {
        return sxtest::WaitUntil([&] { return Pool().IdleCount() == count; }, 20000);
    }

    // Descriptors of this process open on the index file.
    int OpenOnIndexFile() {
        const QString target = QFileInfo(Search().GetIndexFile()).canonicalFilePath();
        int open = 0;
        for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::System)) {
            open += fd.symLinkTarget() == target ? 1 : 0;
        }
        return open;
    }

    void AddDocument(const QString& name, const QString& text) {
        CIndex& index = MakeIndex();
        ASSERT_TRUE(index.Open());
        const auto file = MakeDoc(name, text);
        m_names.insert(file->GetFileId(), name);
        ASSERT_TRUE(index.AddFile(file, true));
        DestroyIndex();
    }
};

TEST_F(IndexConnectionPoolTest, ReusedConnectionsGiveTheSameAnswers) {
    const QStringList first = PagePaths("apple");
    ASSERT_EQ(first.size(), 2);
    ASSERT_TRUE(WaitIdle(1));
    for (int round = 0; round < 5; ++round) {
        EXPECT_EQ(PagePaths("apple"), first);
        EXPECT_EQ(Count("apple"), 2);
        EXPECT_EQ(Count("kiwi"), 1);
        QString snippet;
        Search().GetSnippetV3(snippet, m_names.key("c.txt"), "kiwi");
        EXPECT_TRUE(snippet.contains("kiwi")) << snippet.toStdString();
    }
    // One request at a time needs one connection, reused each time.
    EXPECT_TRUE(WaitIdle(1));
}

TEST_F(IndexConnectionPoolTest, FlushDropsIdleConnectionsAndNewRowsShow) {
    EXPECT_EQ(Count("apple"), 2);
    ASSERT_TRUE(WaitIdle(1));
    AddDocument("d.txt", "apple melon");
    ASSERT_TRUE(Search().Flush());
    EXPECT_EQ(Pool().IdleCount(), 0);
    EXPECT_EQ(Count("apple"), 3);
    EXPECT_EQ(PagePaths("melon"), QStringList{PathOf("d.txt")});
    EXPECT_TRUE(WaitIdle(1));
}

TEST_F(IndexConnectionPoolTest, TheMergeLeaseLeavesNoConnectionOnTheIndexFile) {
    EXPECT_EQ(Count("apple"), 2);
    ASSERT_TRUE(WaitIdle(1));
    ASSERT_TRUE(Search().TryMergeIdx());
    EXPECT_EQ(Pool().IdleCount(), 0);
    EXPECT_EQ(OpenOnIndexFile(), 0);
    // A request during the lease reads on a connection of its own and closes it.
    EXPECT_EQ(Count("apple"), 2);
    EXPECT_TRUE(sxtest::WaitUntil([&] { return OpenOnIndexFile() == 0; }, 20000));
    EXPECT_EQ(Pool().IdleCount(), 0);
    ASSERT_TRUE(Search().FinishMergeIdx());
    EXPECT_EQ(Count("apple"), 2);
    EXPECT_TRUE(WaitIdle(1));
}

TEST_F(IndexConnectionPoolTest, CloseLeavesNoConnectionOnTheIndexFile) {
    EXPECT_EQ(Count("apple"), 2);
    ASSERT_TRUE(WaitIdle(1));
    Search().Close();
    EXPECT_EQ(Pool().IdleCount(), 0);
    EXPECT_EQ(OpenOnIndexFile(), 0);
}

TEST_F(IndexConnectionPoolTest, AConnectionToAReplacedIndexFileIsNotReused) {
    // The volume's own connections closed, so the pool alone holds the old file.
    Search().Close();
    CIndexConnectionPool pool(Search().GetIndexFile(), 2);
    pool.Resume();
    CIndexConnectionPool::Lease lease = pool.Take();
    pool.OpenIfNeeded(lease);
    pool.Give(std::move(lease), true);
    ASSERT_EQ(pool.IdleCount(), 1);
    const QString file = Search().GetIndexFile();
    ASSERT_TRUE(QFile::rename(file, file + ".old"));
    AddDocument("d.txt", "apple melon");  // a new index file at the same path
    lease = pool.Take();
    EXPECT_EQ(lease.db, nullptr);
    EXPECT_EQ(pool.IdleCount(), 0);
}

TEST_F(IndexConnectionPoolTest, EightThreadsAtOnceGetTheRightAnswers) {
    struct Case {
        const char* pattern;
        int count;
    };
    const Case cases[] = {{"apple", 2}, {"kiwi", 1}, {"cherry", 1}, {"melon", 0}};
    std::atomic<int> wrong{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back(QThread::create([&, t] {
            for (int round = 0; round < 20; ++round) {
                const Case& c = cases[(t + round) % 4];
                QVariantList rows;
                const int count =
                    Search().GetSearchResultCountV3(c.pattern, m_volume, "*", 0, kAllTime);
                Search().GetSearchResultV3(rows, c.pattern, m_volume, "*", 10, 0, 0, 0, kAllTime);
                wrong += count == c.count && rows.size() == c.count ? 0 : 1;
            }
        }));
        threads.back()->start();
    }
    for (auto& thread : threads) {
        ASSERT_TRUE(thread->wait(120000));
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(Pool().IdleCount(), QThreadPool::globalInstance()->maxThreadCount());
    EXPECT_GE(Pool().IdleCount(), 1);
}

// The pool on its own: what comes back and what is closed.
TEST_F(IndexConnectionPoolTest, OnlyHealthyConnectionsOfTheCurrentGenerationComeBack) {
    CIndexConnectionPool pool(Search().GetIndexFile(), 2);
    auto openLease = [&pool] {
        CIndexConnectionPool::Lease lease = pool.Take();
        pool.OpenIfNeeded(lease);
        return lease;
    };
    // Suspended until resumed: nothing is kept.
    pool.Give(openLease(), true);
    EXPECT_EQ(pool.IdleCount(), 0);
    pool.Resume();
    CIndexConnectionPool::Lease lease = openLease();
    CIdxSQLite3DB* const reused = lease.db.get();
    pool.Give(std::move(lease), true);
    EXPECT_EQ(pool.IdleCount(), 1);
    lease = pool.Take();
    EXPECT_EQ(lease.db.get(), reused);
    // A connection that saw a failure is closed.
    pool.Give(std::move(lease), false);
    EXPECT_EQ(pool.IdleCount(), 0);
    // At most capacity stay.
    std::vector<CIndexConnectionPool::Lease> leases;
    for (int i = 0; i < 3; ++i) {
        leases.push_back(openLease());
    }
    // One taken before a drop is closed when given back.
    CIndexConnectionPool::Lease beforeDrop = openLease();
    for (auto& held : leases) {
        pool.Give(std::move(held), true);
    }
    EXPECT_EQ(pool.IdleCount(), 2);
    pool.Drop();
    EXPECT_EQ(pool.IdleCount(), 0);
    pool.Give(std::move(beforeDrop), true);
    EXPECT_EQ(pool.IdleCount(), 0);
    pool.Give(openLease(), true);
    EXPECT_EQ(pool.IdleCount(), 1);
    pool.Suspend();
    EXPECT_EQ(pool.IdleCount(), 0);
    pool.Give(openLease(), true);
    EXPECT_EQ(pool.IdleCount(), 0);
}

}  // namespace
