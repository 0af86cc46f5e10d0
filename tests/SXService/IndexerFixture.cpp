// Indexer test helpers; see the header.
#include "IndexerFixture.h"

#include "TestEnvironment.h"
#include "settings/SettingAccess.h"

namespace sxtest {

void IndexerFixture::SetUp() {
    InitSettings();
    // A failure returns with m_host still null; gtest skips the test body but still runs TearDown,
    // where resetting null is harmless.
    ASSERT_TRUE(CIndex::InitToken());
    m_host = std::make_unique<CIndexHostThread>();
    m_volume = MakeTempDir("volume");
    m_indexDir = MakeTempDir("index");
}

void IndexerFixture::TearDown() {
    m_host.reset();
}

QSharedPointer<CIndex> IndexerFixture::MakeIndex(const QString& drive, IIndexCallBack* callback) {
    CIndex* raw = nullptr;
    const QString dir = m_indexDir;
    // raw is read straight after this call, so Invoke must return only once the lambda has run.
    EXPECT_TRUE(m_host->Invoke([&raw, drive, dir, callback] {
        raw = new CIndex(drive, dir, callback);
        EXPECT_TRUE(raw->Open());
    }));
    // The deleter holds a bare host pointer, so the last reference to an index must go before
    // TearDown resets m_host.
    CIndexHostThread* host = m_host.get();
    return QSharedPointer<CIndex>(
        raw, [host](CIndex* index) { host->Invoke([index] { delete index; }); });
}

boost::shared_ptr<CDocFile> IndexerFixture::MakeDoc(const QString& name, const QString& text,
                                                    qint64 modifyTime) {
    CDocFile::Fields fields;
    fields.path = m_volume + "/" + name;
    EXPECT_TRUE(WriteFile(fields.path, text.toUtf8()));
    fields.text = text;
    fields.modifyTime = modifyTime;
    // Counts UTF-8 bytes, as on disk, not characters: "é" makes 2.
    fields.size = text.toUtf8().size();
    return boost::shared_ptr<CDocFile>(new CDocFile(fields));
}

QHash<qint64, FileStat> IndexerFixture::StatsOf(const QSharedPointer<CIndex>& index) {
    QHash<qint64, FileStat> stats;
    // Pending writes must land before the stats are read back.
    index->FlushAndSync();
    EXPECT_TRUE(index->LoadFileStats(stats));
    return stats;
}

}  // namespace sxtest
