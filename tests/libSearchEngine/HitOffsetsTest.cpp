// Hit ranges of a query in a text: the UTF-8 byte to UTF-16 position map (ASCII,
// Chinese, characters outside the Basic Multilingual Plane, lone surrogates),
// the merging of term matches into ranges and its packing, and the whole path
// through an in-memory full-text table and through a document's row of a real index.
#include "search/HitOffsets.h"

#include <gtest/gtest.h>

#include <memory>

#include "IndexWriterFixture.h"
#include "store/IdxSQLite3DB.h"
#include "store/IndexFormat.h"

namespace {

// The length fills the upper 16 bits and the count the lower 16, so Pack(7, 2) is 7 * 65536 + 2 =
// 458754. The count must stay below 65536, or it would spill into the length.
int Pack(int length, int count) {
    return length << 16 | count;
}

// The map made the slow way: every character converted on its own.
QList<int> ReferenceMap(const QString& text) {
    // One entry per UTF-8 byte, holding the UTF-16 index where that byte's character begins: "中a"
    // gives 0, 0, 0, 1.
    QList<int> map;
    for (int i = 0; i < text.size();) {
        // A high surrogate takes the next unit with it, whatever that unit is. That fits
        // well-formed pairs, the only kind passed here; the test of lone surrogates writes its
        // expected map by hand.
        const int units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const int bytes = text.mid(i, units).toUtf8().size();
        for (int b = 0; b < bytes; ++b) {
            map.append(i);
        }
        i += units;
    }
    return map;
}

// Every byte offset of text, the one after its end and one beyond, mapped.
std::vector<int> MapAll(const QString& text) {
    std::vector<int> bytes;
    // The bound is inclusive and one past the end offset, so a text of n bytes gives n + 2
    // offsets, in ascending order.
    for (int b = 0; b <= text.toUtf8().size() + 1; ++b) {
        bytes.push_back(b);
    }
    return MapByteOffsets(text, bytes);
}

// The end offset maps to the text's length, so that the end of a match can be mapped too; the
// offset beyond it maps to -1.
std::vector<int> Expected(const QString& text) {
    const QList<int> reference = ReferenceMap(text);
    std::vector<int> expected(reference.cbegin(), reference.cend());
    expected.push_back(text.size());
    expected.push_back(-1);
    return expected;
}

TEST(HitOffsets, ByteOffsetsMapToTheirCharacters) {
    struct Case {
        const char* text;
        std::vector<int> expected;
    };
    // In "é😀中" the characters take 2, 4 and 3 bytes and begin at units 0, 1 and 3, because the
    // emoji is a surrogate pair; the end maps to 4. The literal with the escaped emoji is split
    // before "b", since a hex escape would otherwise take the b as another digit.
    const Case kCases[] = {
        {"abc", {0, 1, 2, 3, -1}},
        {"中a", {0, 0, 0, 1, 2, -1}},
        {"\xF0\x9F\x98\x80"
         "b",
         {0, 0, 0, 0, 2, 3, -1}},
        {"é😀中", {0, 0, 1, 1, 1, 1, 3, 3, 3, 4, -1}},
        {"", {0, -1}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(MapAll(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

TEST(HitOffsets, LongTextsMapAsCharacterByCharacter) {
    // A long ASCII stretch comes first, then characters of one to four bytes: 3000 + 200 * 11 =
    // 5200 bytes for 3000 + 200 * 6 = 4200 units.
    QString text = QString(3000, QLatin1Char('a'));
    for (int i = 0; i < 200; ++i) {
        text += QString::fromUtf8("😀中é b");
    }
    EXPECT_EQ(MapAll(text), Expected(text));
}

TEST(HitOffsets, ALoneSurrogateIsOneByteAsToUtf8WritesIt) {
    QString text = QStringLiteral("a");
    text += QChar(0xD800);
    text += QStringLiteral("b");
    text += QChar(0xDC00);
    // The expected map rests on each lone surrogate becoming a single byte, so this is asserted
    // first; with a longer replacement the offsets after it would shift.
    ASSERT_EQ(text.toUtf8().size(), 4);
    EXPECT_EQ(MapAll(text), (std::vector<int>{0, 1, 2, 3, 4, -1}));
}

TEST(HitOffsets, MergeJoinsNeighboursAndCountsDistinctTerms) {
    struct Case {
        const char* name;
        QString text;
        QMap<int, int> termOffsets;
        QMap<int, int> expected;
    };
    // These two texts sit on either side of the widest gap of blanks that still joins two matches:
    // 31 are bridged, 32 are not.
    const QString spaces31(31, QLatin1Char(' '));
    const QString spaces32(32, QLatin1Char(' '));
    // Term offsets and lengths are in bytes, the expected ranges in UTF-16 units. In "31 spaces"
    // the second match begins at 32, so the joined range is 33 long with two terms. "repeat" joins
    // as well but counts 1, because both matches are the same word. The emoji's 4 bytes become a
    // length of 2. A match beyond the text is dropped, and one that begins inside the previous
    // range opens a range of its own.
    const Case kCases[] = {
        {"phrase", "foo bar", {{0, 3}, {4, 3}}, {{0, Pack(7, 2)}}},
        {"repeat", "foo foo", {{0, 3}, {4, 3}}, {{0, Pack(7, 1)}}},
        {"adjacent", "foobar", {{0, 3}, {3, 3}}, {{0, Pack(6, 2)}}},
        {"31 spaces", "a" + spaces31 + "b", {{0, 1}, {32, 1}}, {{0, Pack(33, 2)}}},
        {"32 spaces", "a" + spaces32 + "b", {{0, 1}, {33, 1}}, {{0, Pack(1, 1)}, {33, Pack(1, 1)}}},
        {"word between", "foo x bar", {{0, 3}, {6, 3}}, {{0, Pack(3, 1)}, {6, Pack(3, 1)}}},
        {"emoji at end", QString::fromUtf8("x 😀"), {{2, 4}}, {{2, Pack(2, 1)}}},
        {"beyond the map", "foo", {{0, 3}, {9, 2}}, {{0, Pack(3, 1)}}},
        {"overlap starts anew", "abcdef", {{0, 4}, {2, 2}}, {{0, Pack(4, 1)}, {2, Pack(2, 1)}}},
    };
    for (const auto& c : kCases) {
        QMap<int, int> hits;
        MergeHitRanges(hits, c.termOffsets, c.text);
        EXPECT_EQ(hits, c.expected) << c.name;
    }
}

TEST(HitOffsets, RangeLengthIsClampedSoTheValueStaysPositive) {
    // 40000 << 16 is 2621440000, more than a signed 32-bit int holds, so the length has to be cut
    // before it is packed.
    const QString text(40000, QLatin1Char('a'));
    QMap<int, int> hits;
    MergeHitRanges(hits, {{0, 40000}}, text);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_GT(hits[0], 0);
    EXPECT_EQ(hits[0] >> 16, kMaxHitLength);
    EXPECT_EQ(hits[0] & 0xFFFF, 1);
}

TEST(HitOffsets, ParsesOffsetsInGroupsOfFour) {
    QMap<int, int> offsets;
    // The third and fourth numbers of a group are the byte offset and the length, which become key
    // and value. Offset 4 occurs twice, with lengths 3 and 6, and ends up with 6.
    ParseTermOffsets("0 0 4 3 0 1 10 5 0 0 4 6", offsets);
    EXPECT_EQ(offsets, (QMap<int, int>{{4, 6}, {10, 5}}));
    offsets.clear();
    ParseTermOffsets("0 0 x 3", offsets);
    EXPECT_TRUE(offsets.isEmpty());
}

TEST(HitOffsets, FindsHitsInAnyText) {
    struct Case {
        const char* text;
        const char* pattern;
        int searchType;
        QMap<int, int> expected;
    };
    // Positions count UTF-16 units: in the emoji text "world" begins at 2 + 1 + 5 + 1 + 2 + 1 =
    // 12. The two Chinese characters count as two terms. Type 2 takes operators, so a text that
    // holds the word after '!' gives no hits even though "orange" is in it.
    const Case kCases[] = {
        {"Hello world, HELLO again", "hello", 0, {{0, Pack(5, 1)}, {13, Pack(5, 1)}}},
        {"say foo bar now", "foo bar", 1, {{4, Pack(7, 2)}}},
        {"我们的搜索引擎很好", "搜索", 1, {{3, Pack(2, 2)}}},
        {"😀 hello 😀 world", "world", 0, {{12, Pack(5, 1)}}},
        {"apple and pear", "pear | plum", 2, {{10, Pack(4, 1)}}},
        {"a fresh orange", "!juice orange", 2, {{8, Pack(6, 1)}}},
        {"orange juice", "!juice orange", 2, {}},
        {"nothing here", "absent", 0, {}},
    };
    for (const auto& c : kCases) {
        QMap<int, int> hits;
        const bool found = GetHitOffsets(hits, QString::fromUtf8(c.text),
                                         QString::fromUtf8(c.pattern), c.searchType);
        EXPECT_EQ(hits, c.expected) << c.text;
        EXPECT_EQ(found, !c.expected.isEmpty()) << c.text;
    }
}

TEST(HitOffsets, EmptyTextOrRejectedExpressionGivesNoHits) {
    // The map starts with an entry so that the first call shows that old hits are cleared even
    // when the search gives up early.
    QMap<int, int> hits{{1, 1}};
    EXPECT_FALSE(GetHitOffsets(hits, QString(), "foo", 0));
    EXPECT_TRUE(hits.isEmpty());
    EXPECT_FALSE(GetHitOffsets(hits, "foo bar", "(foo", 2));
    EXPECT_TRUE(hits.isEmpty());
    EXPECT_FALSE(GetHitOffsets(hits, "foo bar", "!foo", 2));
    EXPECT_TRUE(hits.isEmpty());
}

class StoredHitOffsetsTest : public sxtest::IndexWriterTest {
protected:
    // Each call of the returned function counts as one opening and hands a raw pointer to the
    // caller, who then owns the connection. Until release() the unique_ptr holds it, so an
    // exception while opening does not leak it. The lambda captures this and must not outlive the
    // fixture.
    IndexConnectionFactory Factory() {
        return [this]() -> CIdxSQLite3DB* {
            ++m_opened;
            auto db = std::make_unique<CIdxSQLite3DB>();
            OpenIndexDatabase(*db, IndexFile(), true, true);
            return db.release();
        };
    }
    int m_opened = 0;
};

TEST_F(StoredHitOffsetsTest, TakesTheMatchesFromTheDocumentsRow) {
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    const QString body = QString::fromUtf8("😀 emoji then 搜索引擎 and words");
    const auto doc = MakeDoc("note.txt", body);
    ASSERT_TRUE(index.AddFile(doc, true));
    const QString stored = MakeIndexContent("note", body);

    QMap<int, int> hits;
    ASSERT_TRUE(GetStoredHitOffsets(hits, doc->GetFileId(), QString::fromUtf8("搜索"), 1, stored,
                                    Factory(), IndexFile()));
    // Expected positions are looked up in the stored content, not in the body, because the base
    // name in front shifts every offset.
    const int at = stored.indexOf(QString::fromUtf8("搜索"));
    EXPECT_EQ(hits, (QMap<int, int>{{at, Pack(2, 2)}}));
    ASSERT_TRUE(
        GetStoredHitOffsets(hits, doc->GetFileId(), "WORDS", 0, stored, Factory(), IndexFile()));
    EXPECT_EQ(hits, (QMap<int, int>{{stored.indexOf("words"), Pack(5, 1)}}));

    EXPECT_FALSE(GetStoredHitOffsets(hits, doc->GetFileId() + 1, "words", 0, stored, Factory(),
                                     IndexFile()));
    // The counter is compared before and after to show that an empty stored text is turned away
    // before the factory is called.
    const int openedBefore = m_opened;
    EXPECT_FALSE(
        GetStoredHitOffsets(hits, doc->GetFileId(), "words", 0, QString(), Factory(), IndexFile()));
    EXPECT_EQ(m_opened, openedBefore);
    // A pattern without expression runs no query: no connection is opened.
    EXPECT_FALSE(
        GetStoredHitOffsets(hits, doc->GetFileId(), "!words", 2, stored, Factory(), IndexFile()));
    EXPECT_EQ(m_opened, openedBefore);
    // A factory that yields no connection must end in a plain false with the map empty, not in a
    // crash.
    const IndexConnectionFactory none = [] { return nullptr; };
    EXPECT_FALSE(
        GetStoredHitOffsets(hits, doc->GetFileId(), "words", 0, stored, none, IndexFile()));
    EXPECT_TRUE(hits.isEmpty());
}

}  // namespace
