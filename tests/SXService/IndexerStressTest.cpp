// A large generated tree goes through the whole pipeline (decisions, parsing on
// the pools, the index queue) from several producer threads: every file ends up in
// the index exactly once, nothing stays stranded in a queue, and the queues stay
// within their capacities. SX_INDEXER_STRESS_FILES sets the number of files
// (10,000 by default, to keep CI quick; the pipeline is also run with 100,000).
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <thread>

#include "DocFile.h"
#include "IndexerTestAccess.h"
#include "IndexerTestTree.h"
#include "TestEnvironment.h"

namespace {

constexpr int kProducers = 4;
constexpr int kFilesPerFolder = 500;

int FileCount() {
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("SX_INDEXER_STRESS_FILES", &ok);
    return ok && count > 0 ? count : 10000;
}

qint64 ResidentBytes() {
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

class IndexerStressTest : public CIndexerTestTree {
protected:
    QStringList MakeTree(int count) {
        QStringList paths;
        paths.reserve(count);
        for (int i = 0; i < count; ++i) {
            const QString folder = QString("%1/d%2").arg(m_root).arg(i / kFilesPerFolder);
            if (i % kFilesPerFolder == 0) {
                EXPECT_TRUE(QDir().mkpath(folder));
            }
            const QString path = QString("%1/f%2.txt").arg(folder).arg(i);
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QString("word%1 common text\n").arg(i).toUtf8());
            paths << path;
        }
        return paths;
    }
};

TEST_F(IndexerStressTest, EveryFileOfALargeTreeIsIndexedExactlyOnce) {
    const int count = FileCount();
    const QStringList paths = MakeTree(count);
    ASSERT_TRUE(m_indexer->LoadIndexes());
    m_indexer->Start();
    CIndexerTestAccess access(*m_indexer);

    std::atomic<int> producing{kProducers};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = p; i < count; i += kProducers) {
                m_indexer->Update(boost::shared_ptr<CDocFile>(new CDocFile(paths[i])), i % 2 == 0);
            }
            --producing;
        });
    }
    // Most items a full queue can hold, plus one per producer let in on a wake-up.
    const int itemBound = int(kDocQueueCapacity / kDefaultItemWeight) + kProducers;
    int largestQueue = 0;
    qint64 largestIndexWeight = 0;
    const qint64 startRss = ResidentBytes();
    qint64 peakRss = startRss;
    const bool finished = sxtest::WaitUntil(
        [&] {
            largestQueue = std::max(largestQueue, access.SmallDocQueue().Size());
            largestIndexWeight = std::max(largestIndexWeight, access.IndexQueue().GetWeightSum());
            peakRss = std::max(peakRss, ResidentBytes());
            return producing == 0 && m_indexer->IsIdle() && access.Indexed() == count;
        },
        100000 + count * 5);  // slower builds (thread sanitizer) get longer
    for (std::thread& producer : producers) producer.join();
    ASSERT_TRUE(finished) << "indexed " << access.Indexed() << " of " << count;

    EXPECT_EQ(access.Submitted(), count);
    EXPECT_LE(largestQueue, itemBound);
    // The index queue admits parsed text only while it has room (one item may
    // overshoot it per waiting producer).
    EXPECT_LE(largestIndexWeight, kIndexQueueCapacity + 64 * 1024);
    m_indexer->Stop();

    QSet<qint64> expected;
    for (const QString& path : paths) expected.insert(GetPathFileId(path));
    const QHash<qint64, QString> held = IndexPaths();
    EXPECT_EQ(held.size(), count);
    EXPECT_EQ(QSet<qint64>(held.keyBegin(), held.keyEnd()), expected);
    for (auto it = held.begin(); it != held.end(); ++it) {
        ASSERT_EQ(GetPathFileId(it.value()), it.key()) << it.value().toStdString();
    }
    RecordProperty("peak_rss_growth_mib", int((peakRss - startRss) >> 20));
}

}  // namespace
