// The enumerator over real trees, a real settings store and a real indexer: a full
// enumeration of a 50,000-file tree hands every eligible file to the indexer once
// and writes the type totals; the interim totals are written at the 550th counted
// file; an unindexed type teaches its extension; an enumeration by path reaches the
// index and also drops the files of a vanished folder; stop ends a full
// enumeration before any total is written.
#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <atomic>
#include <thread>

#include "DocFile.h"
#include "IndexerTestAccess.h"
#include "IndexerTestTree.h"
#include "TestEnvironment.h"
#include "indexer/Enumer.h"
#include "indexer/IndexProgress.h"
#include "rules/IndexRule.h"
#include "settings/SettingAccess.h"

namespace {

class EnumerTest : public CIndexerTestTree {
protected:
    void SetUp() override {
        CIndexerTestTree::SetUp();
        if (IsSkipped()) {
            return;
        }
        CEnumer::SetVolumeSource([this] { return QList<SRuleVolume>{{m_root, m_drive}}; });
    }
    void TearDown() override {
        CEnumer::SetVolumeSource({});
        CIndexerTestTree::TearDown();
    }

    // Paths of the documents waiting in the (not started) small-document queue.
    QStringList QueuedDocuments() {
        QStringList paths;
        for (const auto& item : CIndexerTestAccess(*m_indexer).SmallDocQueue().TakeAll()) {
            paths << item.document->GetFilePath();
        }
        return paths;
    }
};

QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

}  // namespace

TEST_F(EnumerTest, FullEnumerationHandsEveryEligibleFileOnceAndWritesTotals) {
    AddFileType(".csv");
    SetFileTypeStat(".csv", 0);
    SetRule(".csv", IndexRuleNone, {});
    QStringList documents;
    // Enough folders and files for the walk's threads to share the tree.
    for (int d = 0; d < 60; ++d) {
        for (int f = 0; f < 50; ++f) {
            documents << MakeFile(QStringLiteral("d%1/f%2.txt").arg(d).arg(f), "some text");
        }
    }
    MakeFile("small.txt", "ab");             // too small
    MakeFile(".hidden/h.txt", "some text");  // hidden folder
    MakeFile("d0/.h.txt", "some text");      // hidden file
    MakeFile("d0/n.bin", "some text");       // not a type
    MakeFile("d1/a.csv", "x,y\n1,2\n");      // a type the rules leave out
    MakeFile("d2/b.csv", "x,y\n3,4\n");
    const QString zip = MakeZip("d3/a.zip", {{"in.txt", "inner"}});

    CEnumer enumer(m_indexer.get());
    QStringList types;
    GetFileTypeList(types, true, false);
    ASSERT_FALSE(types.isEmpty());
    ASSERT_TRUE(enumer.Start());
    // Stat 4 is written in list order, so the last type is written last.
    ASSERT_TRUE(sxtest::WaitUntil([&] { return GetFileTypeStat(types.last()) == 4; }, 120000));
    enumer.Stop();

    const QStringList queued = QueuedDocuments();
    EXPECT_EQ(queued.size(), documents.size());
    EXPECT_EQ(Sorted(queued), Sorted(documents));
    const auto archives = CIndexerTestAccess(*m_indexer).ArchiveQueue().TakeAll();
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(archives[0].path, zip);
    EXPECT_EQ(GetFileTypeTotal(".txt"), documents.size());
    EXPECT_EQ(GetFileTypeTotal(".zip"), 1);
    EXPECT_EQ(GetFileTypeStat(".zip"), 4);
    EXPECT_EQ(GetFileTypeStat(".csv"), 4);
    EXPECT_EQ(GetFileTypeTotal(".csv"), 0);
    QHash<QString, bool> discovered;
    GetDiscoveredExtensions(discovered);
    ASSERT_TRUE(discovered.contains(".csv"));
    EXPECT_FALSE(enumer.IsNewExtension(".CSV"));
}

TEST_F(EnumerTest, InterimTotalIsWrittenAtThe550thCountedFile) {
    ASSERT_TRUE(m_indexer->LoadIndexes());
    SetFileTypeTotal(".txt", 7);
    const QString folder = m_root + "/many";
    for (int f = 0; f < 560; ++f) {
        MakeFile(QStringLiteral("many/f%1.txt").arg(f), "some text");
    }
    CIndexerTestAccess access(*m_indexer);
    {
        CEnumer enumer(m_indexer.get());
        enumer.StartByPath(folder);
        ASSERT_TRUE(sxtest::WaitUntil([&] { return access.Submitted() == 560; }, 30000));
    }  // the destructor waits for the enumeration
    // The 50th file took the snapshot, the 550th wrote it; an enumeration by path
    // writes no final totals.
    EXPECT_EQ(GetFileTypeTotal(".txt"), 550);
}

TEST_F(EnumerTest, EnumerationByPathReachesTheIndexAndDropsAVanishedFolder) {
    const QString a = MakeFile("docs/a.txt", "alpha text");
    const QString b = MakeFile("docs/old.data/b.txt", "beta text");
    const QString c = MakeFile("docs/old.data/deeper/c.txt", "gamma text");
    // An index is synced once it holds more than 10 files.
    QStringList all{a, b, c};
    for (int i = 0; i < 10; ++i) {
        all << MakeFile(QStringLiteral("docs/more%1.txt").arg(i), "more text");
    }
    ASSERT_TRUE(m_indexer->LoadIndexes());
    m_indexer->Start();
    CEnumer enumer(m_indexer.get());
    enumer.StartByPath(m_root + "/docs");
    ASSERT_TRUE(WaitForPaths(all));

    ASSERT_TRUE(QDir(m_root + "/docs/old.data").removeRecursively());
    enumer.StartByPath(m_root + "/docs/old.data");
    const QSet<qint64> gone{GetPathFileId(b), GetPathFileId(c)};
    EXPECT_TRUE(sxtest::WaitUntil([&] { return RemovedIds() == gone; }, 20000));
    m_indexer->Stop();
}

TEST_F(EnumerTest, StopBeforeTheFirstVolumeWritesNoTotals) {
    MakeFile("a.txt", "alpha text");
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    CEnumer::SetVolumeSource([&] {
        entered = true;
        while (!release) {
            std::this_thread::yield();
        }
        return QList<SRuleVolume>{{m_root, m_drive}, {m_root + "/other", m_drive}};
    });
    CEnumer enumer(m_indexer.get());
    enumer.Start();
    ASSERT_TRUE(sxtest::WaitUntil([&] { return entered.load(); }, 10000));
    std::thread stopper([&] { enumer.Stop(); });
    ASSERT_TRUE(sxtest::WaitUntil([&] { return enumer.IsStopped(); }, 10000));
    release = true;
    stopper.join();

    EXPECT_EQ(GetFileTypeStat(".txt"), 0);
    EXPECT_EQ(CIndexerTestAccess(*m_indexer).Submitted(), 0);
    // Two volumes announced, only the one at which the stop was seen is done.
    const QVariantMap scan = CIndexProgress::Instance()->GetProgressDetail().value("1").toMap();
    EXPECT_EQ(scan.value("nCount").toLongLong(), 2);
    EXPECT_EQ(scan.value("nFinish").toLongLong(), 1);
}
