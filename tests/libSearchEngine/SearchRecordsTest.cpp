// What the volume handle tells about result files over a real index written by
// the index writer: path, container, size, time and archive index of a file on
// disk and of an archive member, a file added after the volume was loaded, the
// stored text and snippets, and document hit ranges on ASCII, Chinese and emoji
// text.
#include <gtest/gtest.h>

#include <QMap>

#include "SearchFixture.h"
#include "search/Search.h"
#include "search/SearchPrivate.h"
#include "search/StoredTextReader.h"
#include "store/IndexSchema.h"

namespace {

// Length goes into the upper 16 bits and count into the lower 16, since << binds tighter than |.
// Pack(7, 2) is 7 * 65536 + 2 = 458754. The count must stay below 65536, or it would run into the
// length.
int Pack(int length, int count) {
    return length << 16 | count;
}

// The hit goes through UTF-8 so that Chinese literals survive; the marks on either side are plain
// Latin-1.
QString Marked(const char* hit) {
    return QLatin1String(kSnippetStartMark) + QString::fromUtf8(hit) +
           QLatin1String(kSnippetEndMark);
}

class SearchRecordsTest : public sxtest::SearchIndexTest {
protected:
    // The index stays open for writing, so documents can be added after Load.
    void SetUp() override {
        SearchIndexTest::SetUp();
        ASSERT_TRUE(MakeIndex().Open());
        m_disk = Add(MakeDoc("a.txt", "Hello world", 1700000001));
        m_archive = Add(MakeDoc("x.zip", "", 1700000002));
        // The member refers to its container by id, so the archive has to be added first. The
        // closing 2 is the archive index read back later through GetArchiveIndex.
        m_member = Add(MakeDoc("x.zip/dir/m.txt", "inner", 1700000003, m_archive, 2));
        // The volume handle is created and loaded only after the three documents exist, so
        // whatever a test adds later counts as unknown to the loaded volume.
        m_search = std::make_unique<CSearch>(m_volume, m_indexDir, &m_owner);
        ASSERT_TRUE(m_search->Load());
    }

    // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value.
    qint64 Add(const boost::shared_ptr<CDocFile>& doc) {
        EXPECT_TRUE(Index().AddFile(doc, true));
        return doc->GetFileId();
    }

    qint64 m_disk = 0, m_archive = 0, m_member = 0;
};

TEST_F(SearchRecordsTest, GettersOfAFileOnDiskAndOfAnArchiveMember) {
    QString path;
    // With the last argument false, the result tells an archive member from a file on disk: false
    // here is no failure, and path is still filled. With it true, a member's path is joined to its
    // container's.
    EXPECT_FALSE(Search().GetFilePath(m_disk, path, false, false));  // on disk: whole path
    EXPECT_EQ(path, PathOf("a.txt"));
    EXPECT_TRUE(Search().GetFilePath(m_member, path, false, false));
    EXPECT_EQ(path, "dir/m.txt");
    EXPECT_TRUE(Search().GetFilePath(m_member, path, false, true));
    EXPECT_EQ(path, PathOf("x.zip") + "/dir/m.txt");

    qint64 containerId = 0;
    QString containerPath;
    EXPECT_TRUE(Search().GetContainer(m_member, containerId, containerPath, false, true));
    EXPECT_EQ(containerId, m_archive);
    EXPECT_EQ(containerPath, PathOf("x.zip"));
    EXPECT_FALSE(Search().GetContainer(m_disk, containerId, containerPath, false, true));

    qint64 value = 0;
    EXPECT_TRUE(Search().GetFileSize(m_disk, value, false));
    EXPECT_EQ(value, 11);
    EXPECT_TRUE(Search().GetModifyTime(m_member, value, false));
    EXPECT_EQ(value, 1700000003);
    // Starts at a value no document has, so the 2 below can only come from the call.
    int item = -5;
    EXPECT_TRUE(Search().GetArchiveIndex(m_member, item));
    EXPECT_EQ(item, 2);
    EXPECT_FALSE(Search().GetArchiveIndex(m_disk, item));
    EXPECT_EQ(Search().GetIndexVersion(), kIndexFormatVersion);
}

TEST_F(SearchRecordsTest, AFileAddedAfterLoadIsFoundOnlyWithReload) {
    const qint64 added = Add(MakeDoc("b.txt", "later", 1700000009));
    QString path;
    qint64 value = 0;
    // The order of these calls matters. Two lookups without reload fail, the GetModifyTime call
    // with reload fetches the record, and only then does the same GetFilePath call without reload
    // succeed.
    EXPECT_FALSE(Search().GetFilePath(added, path, false, true));
    EXPECT_FALSE(Search().GetFileSize(added, value, false));
    EXPECT_TRUE(Search().GetModifyTime(added, value, true));
    EXPECT_EQ(value, 1700000009);
    EXPECT_TRUE(Search().GetFilePath(added, path, false, true));  // cached now
    EXPECT_EQ(path, PathOf("b.txt"));
    // An id that was never added fails even with reload.
    EXPECT_FALSE(Search().GetFilePath(987654, path, true, true));
}

TEST_F(SearchRecordsTest, StoredTextAndSnippets) {
    const qint64 cn = Add(MakeDoc("cn.txt", QString::fromUtf8("我们的搜索引擎很好用。")));
    // The Chinese document was added after Load, so the volume is flushed before its text is
    // searched.
    ASSERT_TRUE(Search().Flush());
    QString text;
    EXPECT_TRUE(Search().GetFileText(m_disk, text));
    EXPECT_EQ(text, "Hello world");
    EXPECT_TRUE(Search().GetFileText(m_archive, text));  // empty text: the base name
    EXPECT_EQ(text, "x");
    EXPECT_FALSE(Search().GetFileText(987654, text));

    struct Case {
        qint64 fileId;
        const char* pattern;
        int type;
        QString mustContain;
    };
    // The first case shows that the snippet keeps the document's letter case, not the pattern's. A
    // regular expression is marked as one piece across the blank, while the Chinese phrase gets a
    // pair of marks around each character.
    const Case kCases[] = {
        {m_disk, "WORLD", 0, Marked("world")},
        {m_disk, "o w", 4, "Hell" + Marked("o w") + "orld"},
        {cn, "搜索", 1, Marked("搜") + Marked("索")},
    };
    for (const Case& c : kCases) {
        QString snippet;
        EXPECT_TRUE(Search().GetSnippet(c.fileId, c.pattern, c.type, snippet)) << c.pattern;
        EXPECT_TRUE(snippet.contains(c.mustContain)) << c.pattern << ": " << snippet.toStdString();
    }
    QString snippet;
    EXPECT_FALSE(Search().GetSnippet(m_disk, "absent", 0, snippet));
    EXPECT_TRUE(snippet.isEmpty());
    EXPECT_FALSE(Search().GetSnippet(m_disk, "!world", 2, snippet));  // no expression
    EXPECT_TRUE(snippet.isEmpty());
    // The negated word is absent and "world" is still positive, so unlike "!world" this pattern
    // has something to mark.
    EXPECT_TRUE(Search().GetSnippet(m_disk, "!absent world", 2, snippet));
    EXPECT_TRUE(snippet.contains(Marked("world"))) << snippet.toStdString();
}

TEST_F(SearchRecordsTest, DocumentHitOffsetsOnAsciiChineseAndEmojiText) {
    struct Case {
        const char* name;
        const char* body;
        const char* pattern;
        int type;
        const char* hit;  // the text of the one expected range
        int count;
    };
    // Offsets count QString's UTF-16 units, in which an emoji takes two. In the emoji body "world"
    // starts at 12, where counting characters would give 10 and UTF-8 bytes 16. The count is 2 for
    // both phrases and 1 for the single word.
    const Case kCases[] = {
        {"ascii.txt", "say foo bar now", "foo bar", 1, "foo bar", 2},
        {"cn.txt", "我们的搜索引擎很好", "搜索", 1, "搜索", 2},
        {"emoji.txt", "😀 hello 😀 world", "WORLD", 0, "world", 1},
    };
    QList<qint64> ids;
    for (const Case& c : kCases) {
        ids << Add(MakeDoc(c.name, QString::fromUtf8(c.body)));
    }
    ASSERT_TRUE(Search().Flush());
    for (int i = 0; i < ids.size(); ++i) {
        const Case& c = kCases[i];
        QString stored;
        ASSERT_TRUE(Search().Private()->GetFileText(ids[i], stored, true)) << c.name;
        QMap<int, int> hits;
        EXPECT_TRUE(Search().Private()->GetHitOffsets(hits, ids[i], c.pattern, c.type, stored))
            << c.name;
        const QString hit = QString::fromUtf8(c.hit);
        // The start is looked up in the stored text itself, so the expectation holds whatever
        // precedes the body there.
        const int at = stored.indexOf(hit);
        EXPECT_EQ(hits, (QMap<int, int>{{at, Pack(hit.size(), c.count)}})) << c.name;
    }
    QMap<int, int> hits;
    // The first document does contain "foo"; the empty text passed in is what makes this fail, and
    // the map stays empty.
    EXPECT_FALSE(Search().Private()->GetHitOffsets(hits, ids[0], "foo", 0, QString()));
    EXPECT_TRUE(hits.isEmpty());
}

}  // namespace
