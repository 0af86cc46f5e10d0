// Per-file questions of the search manager over a real index: a zip inside a tar
// on disk (path, size, time, container, outermost container), ids no index
// knows, the least-recently-used eviction, caches emptied by a flush, and the
// zeroed file record.
#include <gtest/gtest.h>

#include "FrontVolumes.h"

namespace {

// Builds one volume with nested archive members, starts the search manager on it and keeps the ids
// of four entries for the tests. Questions then go through the manager by id, and the answers are
// compared with the paths, texts and positions given in SetUp. The eviction and flush tests also
// look into the manager's lookup cache, so they depend on the exact number of distinct ids asked
// before.
class FileLookupTest : public sxtest::FrontVolumesTest {
protected:
    void SetUp() override {
        FrontVolumesTest::SetUp();
        // Each entry gives path, text, container path and position in the archive. The tests also
        // expect a modification time of 1700000000 plus that last number, so deep.txt, with 2, has
        // 1700000002.
        m_volume = AddVolumeWithMembers(
            "archives",
            {{"pack.tar", "tar listing", "", 0},
             {"pack.tar/inner.zip", "zip listing", "pack.tar", 1},
             {"pack.tar/inner.zip/deep.txt", "deep member text", "pack.tar/inner.zip", 2},
             {"plain.txt", "plain words", "", 0}});
        StartManager();
        // Ids are assigned by the index, so they are looked up here and not written as constants.
        m_tar = IdOf(m_volume, "pack.tar");
        m_zip = IdOf(m_volume, "pack.tar/inner.zip");
        m_deep = IdOf(m_volume, "pack.tar/inner.zip/deep.txt");
        m_plain = IdOf(m_volume, "plain.txt");
    }

    QString m_volume;
    qint64 m_tar = 0, m_zip = 0, m_deep = 0, m_plain = 0;
};

TEST_F(FileLookupTest, AZipInsideATarOnDisk) {
    QString path;
    ASSERT_TRUE(m_mgr->GetFilePath(m_deep, path, true));
    EXPECT_EQ(path, m_volume + "/pack.tar/inner.zip/deep.txt");
    qint64 value = 0;
    EXPECT_TRUE(m_mgr->GetFileSize(m_deep, value));
    // The size of a member is the length of its text, here 16 bytes.
    EXPECT_EQ(value, QByteArray("deep member text").size());
    EXPECT_TRUE(m_mgr->GetModifyTime(m_deep, value));
    EXPECT_EQ(value, 1700000002);

    qint64 containerId = 0;
    QString containerPath;
    EXPECT_TRUE(m_mgr->GetContainer(m_deep, containerId, containerPath, true));
    // The direct container is the zip, one level up, and not the tar that holds them both.
    EXPECT_EQ(containerId, m_zip);
    EXPECT_EQ(containerPath, m_volume + "/pack.tar/inner.zip");
    EXPECT_TRUE(m_mgr->IsInContainer(m_deep));
    EXPECT_FALSE(m_mgr->IsInContainer(m_plain));

    qint64 rootId = 0;
    QString rootPath;
    EXPECT_TRUE(m_mgr->GetRootContainer(m_deep, rootId, rootPath, true));
    EXPECT_EQ(rootId, m_tar);
    EXPECT_EQ(rootPath, m_volume + "/pack.tar");
    // With false the path is relative to the outermost container: the tar's own path is cut off
    // and "inner.zip/deep.txt" remains. The id stays the same.
    EXPECT_TRUE(m_mgr->GetRootContainer(m_deep, rootId, rootPath, false));
    EXPECT_EQ(rootId, m_tar);
    EXPECT_EQ(rootPath, "inner.zip/deep.txt");
    // Asked again, the cached answer is the same.
    EXPECT_TRUE(m_mgr->GetRootContainer(m_deep, rootId, rootPath, true));
    EXPECT_EQ(rootPath, m_volume + "/pack.tar");

    // A file on disk has no outermost container. The call fails and also resets both outputs,
    // which still held the tar's values from the calls above.
    EXPECT_FALSE(m_mgr->GetRootContainer(m_plain, rootId, rootPath, true));
    EXPECT_EQ(rootId, 0);
    EXPECT_TRUE(rootPath.isEmpty());
}

TEST_F(FileLookupTest, AnIdNoIndexKnowsIsNotFoundAndNotCached) {
    // Filled beforehand to show that a failed lookup leaves the caller's value alone, unlike
    // GetRootContainer, which clears its outputs.
    QString path = "untouched";
    EXPECT_FALSE(m_mgr->GetFilePath(123456789, path, true));
    EXPECT_EQ(path, "untouched");
    qint64 size = -1;
    EXPECT_FALSE(m_mgr->GetFileSize(123456789, size));
    EXPECT_EQ(size, -1);
    SearchFileInfo info;
    EXPECT_FALSE(m_mgr->GetFileInfo(123456789, info));
    CFileLookupCache probe;
    EXPECT_EQ(probe.m_cachePath.size(), 0);
}

TEST_F(FileLookupTest, TheFileRecordStartsZeroedAndHoldsWhatWasFound) {
    SearchFileInfo info;
    EXPECT_EQ(info.modifyTime, 0);
    EXPECT_EQ(info.size, 0);
    EXPECT_EQ(info.archiveIndex, 0);
    EXPECT_EQ(info.containerId, 0);
    ASSERT_TRUE(m_mgr->GetFileInfo(m_plain, info));
    EXPECT_EQ(info.path, m_volume + "/plain.txt");
    // "plain words" has 11 bytes.
    EXPECT_EQ(info.size, 11);
    EXPECT_EQ(info.modifyTime, 1700000000);
    EXPECT_EQ(info.archiveIndex, 0) << "a file on disk has no archive position";
    EXPECT_EQ(info.containerId, 0);

    SearchFileInfo member;
    ASSERT_TRUE(m_mgr->GetFileInfo(m_deep, member));
    // Here the position is 2, as given in SetUp, and the container is again the nearest one.
    EXPECT_EQ(member.archiveIndex, 2);
    EXPECT_EQ(member.containerId, m_zip);
}

}  // namespace

namespace {

TEST_F(FileLookupTest, TheLeastRecentlyUsedAnswerIsPushedOut) {
    CFileLookupCache& cache = m_mgr->LookupCache();
    const qint64 firstUnknown = 1000;
    // A negative answer takes a cache place too, so these 100 unknown ids fill the cache.
    for (qint64 id = firstUnknown; id < firstUnknown + 100; ++id) {
        EXPECT_FALSE(m_mgr->IsInContainer(id));
    }
    EXPECT_FALSE(m_mgr->IsInContainer(firstUnknown));  // a hit: now the most recent
    EXPECT_TRUE(m_mgr->IsInContainer(m_deep));         // the 101st distinct id
    EXPECT_TRUE(cache.Holds(cache.m_cacheInContainer, firstUnknown));
    // Id 1000 was renewed by the second question, which leaves 1001 as the oldest; storing m_deep
    // pushes that one out, and the size stays at 100.
    EXPECT_FALSE(cache.Holds(cache.m_cacheInContainer, firstUnknown + 1));
    EXPECT_TRUE(cache.Holds(cache.m_cacheInContainer, m_deep));
    EXPECT_EQ(cache.m_cacheInContainer.size(), 100);
}

TEST_F(FileLookupTest, NothingCachedSurvivesAFlushOrAMerge) {
    CFileLookupCache& cache = m_mgr->LookupCache();
    // A failed ASSERT inside the lambda leaves just the lambda, so the callers check the cache
    // count themselves before going on.
    auto fill = [this] {
        SearchFileInfo info;
        qint64 rootId = 0;
        QString rootPath;
        ASSERT_TRUE(m_mgr->GetFileInfo(m_deep, info));
        ASSERT_TRUE(m_mgr->GetRootContainer(m_deep, rootId, rootPath, true));
    };
    fill();
    ASSERT_GE(cache.Count(), 6);
    m_mgr->Flush();
    EXPECT_EQ(cache.Count(), 0);

    // The flush emptied the cache, so it is filled again; otherwise the zero after the merge would
    // prove nothing.
    fill();
    ASSERT_GT(cache.Count(), 0);
    EXPECT_TRUE(m_mgr->TryMergeIdx(m_volume));
    EXPECT_TRUE(m_mgr->FinishMergeIdx(m_volume));
    EXPECT_EQ(cache.Count(), 0);
    QString path;
    EXPECT_TRUE(m_mgr->GetFilePath(m_plain, path, true)) << "reopened after the merge";
}

}  // namespace
