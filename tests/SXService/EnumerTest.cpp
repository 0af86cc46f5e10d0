// The enumerator over real trees, a real settings store and a real indexer: a full
// enumeration of a 50,000-file tree hands every eligible file to the indexer once
// and writes the type totals; the interim totals are written at the 550th counted
// file; an unindexed type teaches its extension; an enumeration by path reaches the
// index and also drops the files of a vanished folder; stop ends a full
// enumeration before any total is written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QHash>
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

// Test access to the enumerator's process-wide count of counted files.
class CEnumerTestAccess {
public:
    // As in a new process: the next counted file is the first. No enumeration runs.
    static void RestartFlushCount() {
        CEnumer::s_flushCounter = 1;
        CEnumer::s_flushSnapshot.clear();
    }
};

namespace {

class EnumerTest : public CIndexerTestTree {
protected:
    // The counts and the progress are the process's: each test starts anew and
    // leaves none behind.
    static void ForgetProcessCounts() {
        CEnumerTestAccess::RestartFlushCount();
        CIndexProgress::Instance()->Release();
    }
    void SetUp() override {
        ForgetProcessCounts();
        CIndexerTestTree::SetUp();
        if (IsSkipped() || HasFailure()) {
            return;
        }
        CEnumer::SetVolumeSource([this] { return QList<SRuleVolume>{{m_root, m_drive}}; });
    }
    void TearDown() override {
        CEnumer::SetVolumeSource({});
        CIndexerTestTree::TearDown();
        ForgetProcessCounts();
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

// The full walk's tree: 250 folders of 200 files, 50,000 in all. They wait in the
// small-document queue, whose 20 MiB hold 54,613 items of 384 units.
constexpr int kTreeFolders = 250;
constexpr int kFilesPerFolder = 200;
// The walk takes seconds; a loaded machine may take many times that (the test's
// own limit is 300 s).
constexpr int kFullWalkWaitMs = 240000;

// A new file of 3 bytes (the walker skips smaller ones); false on a failure.
bool WriteThreeBytes(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, "abc", 3) == 3;
    return ::close(fd) == 0 && written;
}

// Makes the wide tree below root with few system calls: in each folder the first
// file is written and the others are hard links to it, one call each. Returns
// every file's path; empty on a failure (reported).
QStringList MakeWideTree(const QString& root) {
    QStringList paths;
    for (int d = 0; d < kTreeFolders; ++d) {
        const QString dir = QStringLiteral("%1/d%2").arg(root).arg(d);
        const QByteArray first = QFile::encodeName(dir + "/f0.txt");
        if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 || !WriteThreeBytes(first)) {
            ADD_FAILURE() << "cannot make " << first.constData();
            return {};
        }
        paths << QFile::decodeName(first);
        for (int f = 1; f < kFilesPerFolder; ++f) {
            paths << QStringLiteral("%1/f%2.txt").arg(dir).arg(f);
            if (::link(first.constData(), QFile::encodeName(paths.last()).constData()) != 0) {
                ADD_FAILURE() << "cannot link " << paths.last().toStdString();
                return {};
            }
        }
    }
    return paths;
}

// What is wrong with the arrivals: paths that did not arrive, arrived more than
// once, or were not expected (at most five of each); empty when each expected
// path arrived exactly once and nothing else did.
QString ArrivalProblems(const QStringList& expected, const QStringList& arrived) {
    QHash<QString, int> counts;
    for (const QString& path : arrived) {
        ++counts[path];
    }
    QStringList missing;
    QStringList repeated;
    for (const QString& path : expected) {
        const int count = counts.take(path);
        if (count == 0) {
            missing << path;
        } else if (count > 1) {
            repeated << path;
        }
    }
    const QStringList unexpected = counts.keys();
    if (missing.isEmpty() && repeated.isEmpty() && unexpected.isEmpty()) {
        return QString();
    }
    return QStringLiteral("%1 missing (%2); %3 more than once (%4); %5 unexpected (%6)")
        .arg(missing.size())
        .arg(missing.mid(0, 5).join(' '))
        .arg(repeated.size())
        .arg(repeated.mid(0, 5).join(' '))
        .arg(unexpected.size())
        .arg(unexpected.mid(0, 5).join(' '));
}

}  // namespace

TEST_F(EnumerTest, FullEnumerationHandsEveryEligibleFileOnceAndWritesTotals) {
    AddFileType(".csv");
    SetFileTypeStat(".csv", 0);
    SetRule(".csv", IndexRuleNone, {});
    const QStringList documents = MakeWideTree(m_root);
    ASSERT_EQ(documents.size(), kTreeFolders * kFilesPerFolder);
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
    ASSERT_TRUE(
        sxtest::WaitUntil([&] { return GetFileTypeStat(types.last()) == 4; }, kFullWalkWaitMs));
    enumer.Stop();

    const QString problems = ArrivalProblems(documents, QueuedDocuments());
    EXPECT_TRUE(problems.isEmpty()) << problems.toStdString();
    EXPECT_EQ(CIndexerTestAccess(*m_indexer).Submitted(), documents.size());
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
