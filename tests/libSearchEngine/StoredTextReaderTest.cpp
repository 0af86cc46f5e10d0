// Stored text, format version and snippets of documents in a real index written
// by the index writer: the first line removed or kept, documents with an empty
// text or an empty base name, a busy or closed connection, full-text snippets on
// ASCII and Chinese text, and regular-expression snippets.
#include "search/StoredTextReader.h"

#include <gtest/gtest.h>

#include <QMutex>

#include "IndexWriterFixture.h"
#include "store/IdxSQLite3DB.h"
#include "store/IndexFormat.h"
#include "store/IndexSchema.h"

namespace {

// Writes four small documents with the index writer, then opens the same index file through m_db
// and asks a CStoredTextReader for their text, the format version and snippets. The reader is
// built on the fixture's own mutex and connection, so a test can lock the one or close the other
// to see how the reader behaves while busy or closed. Document ids come from the CDocFile objects
// the writer was given. Expected snippets are built by putting each hit between the start and end
// marks.
QString Marked(const char* hit) {
    return QLatin1String(kSnippetStartMark) + QString::fromUtf8(hit) +
           QLatin1String(kSnippetEndMark);
}

class StoredTextReaderTest : public sxtest::IndexWriterTest {
protected:
    void SetUp() override {
        IndexWriterTest::SetUp();
        ASSERT_TRUE(MakeIndex().Open());
        m_text = MakeDoc("fox.txt", "The quick brown fox jumps over the lazy dog. It runs far.");
        m_chinese = MakeDoc("cn.txt", QString::fromUtf8("我们的搜索引擎很好用。今天天气不错。"));
        m_empty = MakeDoc("empty.txt", "");
        m_dotted = MakeDoc(".profile", "export PATH");
        // A failed assertion leaves SetUp before m_reader exists. GoogleTest then skips the test
        // body but still calls TearDown, where resetting the empty pointer does nothing.
        for (const auto& doc : {m_text, m_chinese, m_empty, m_dotted}) {
            ASSERT_TRUE(Index().AddFile(doc, true));
        }
        OpenIndexDatabase(m_db, IndexFile(), true, true);
        m_reader = std::make_unique<CStoredTextReader>(m_dbMutex, m_db, IndexFile());
    }
    // The reader was built on m_dbMutex and m_db, so it goes first. The connection is closed
    // before the base class cleans up.
    void TearDown() override {
        m_reader.reset();
        m_db.Close();
        IndexWriterTest::TearDown();
    }

    QMutex m_dbMutex;
    CIdxSQLite3DB m_db;
    std::unique_ptr<CStoredTextReader> m_reader;
    boost::shared_ptr<CDocFile> m_text, m_chinese, m_empty, m_dotted;
};

// The last argument says whether the first line, the base name, stays: "fox.txt" is stored as
// "fox", a line break and the sentence.
TEST_F(StoredTextReaderTest, FileTextWithAndWithoutItsFirstLine) {
    QString text;
    ASSERT_TRUE(m_reader->GetFileText(m_text->GetFileId(), text, false));
    EXPECT_EQ(text, "The quick brown fox jumps over the lazy dog. It runs far.");
    ASSERT_TRUE(m_reader->GetFileText(m_text->GetFileId(), text, true));
    EXPECT_EQ(text, "fox\nThe quick brown fox jumps over the lazy dog. It runs far.");
    ASSERT_TRUE(m_reader->GetFileText(m_empty->GetFileId(), text, false));
    EXPECT_EQ(text, "empty");  // the base name alone
    ASSERT_TRUE(m_reader->GetFileText(m_dotted->GetFileId(), text, false));
    EXPECT_EQ(text, "\nexport PATH");  // an empty first line is kept whole
    // No document has this id, so the call reports failure.
    EXPECT_FALSE(m_reader->GetFileText(987654, text, false));
}

TEST_F(StoredTextReaderTest, FileTextGivesUpWhileBusyOrClosed) {
    QString text;
    {
        // This thread holds the lock while it calls the reader. QMutex is not recursive by
        // default, so a reader that waited without limit would hang here instead of returning
        // false. The inner block frees the lock before the closed state is tested.
        QMutexLocker locker(&m_dbMutex);
        EXPECT_FALSE(m_reader->GetFileText(m_text->GetFileId(), text, false));
        QString snippet;
        EXPECT_FALSE(m_reader->GetSnippet(m_text->GetFileId(), "fox", 0, snippet));
    }
    m_db.Close();
    EXPECT_FALSE(m_reader->GetFileText(m_text->GetFileId(), text, false));
    // The 0 read from a closed connection must not be remembered, since the same reader has to
    // find the real version once the database is open again.
    EXPECT_EQ(m_reader->GetIndexVersion(), 0);
    OpenIndexDatabase(m_db, IndexFile(), true, true);
    EXPECT_EQ(m_reader->GetIndexVersion(), kIndexFormatVersion);
    m_db.Close();
    EXPECT_EQ(m_reader->GetIndexVersion(), kIndexFormatVersion);  // kept once read
}

TEST_F(StoredTextReaderTest, SnippetsMarkTheHits) {
    struct Case {
        const char* pattern;
        int searchType;
        QString mustContain;
    };
    // A full-text hit is marked word by word, with the space between "brown" and "fox" outside the
    // marks. The regular expression (type 4) marks its whole match as one piece: "f.x j" covers
    // "fox j" and ends inside "jumps".
    const Case kCases[] = {
        {"FOX", 0, Marked("fox")},
        {"brown fox", 1, Marked("brown") + " " + Marked("fox")},
        {"lazy & dog", 2, Marked("lazy") + " " + Marked("dog")},
        {"f.x j", 4, "The quick brown " + Marked("fox j") + "umps over the lazy dog."},
    };
    for (const auto& c : kCases) {
        QString snippet;
        EXPECT_TRUE(m_reader->GetSnippet(m_text->GetFileId(), c.pattern, c.searchType, snippet))
            << c.pattern;
        EXPECT_TRUE(snippet.contains(c.mustContain)) << c.pattern << ": " << snippet.toStdString();
    }
    QString snippet;
    ASSERT_TRUE(
        m_reader->GetSnippet(m_chinese->GetFileId(), QString::fromUtf8("搜索"), 1, snippet));
    // The full-text search marks the two ideographs one by one, while the regular expression below
    // marks its four as one hit.
    EXPECT_TRUE(snippet.contains(Marked("搜") + Marked("索"))) << snippet.toStdString();
    ASSERT_TRUE(
        m_reader->GetSnippet(m_chinese->GetFileId(), QString::fromUtf8("引擎.好"), 4, snippet));
    EXPECT_TRUE(snippet.contains(Marked("引擎很好"))) << snippet.toStdString();
}

TEST_F(StoredTextReaderTest, NoHitNoSnippet) {
    struct Case {
        const char* pattern;
        int searchType;
    };
    const Case kCases[] = {{"elephant", 0}, {"zebra.*", 4}, {"(unclosed", 4}, {"", 1}};
    for (const auto& c : kCases) {
        // The old value shows that a failed call also empties the snippet, so a caller can't go on
        // with text from an earlier document.
        QString snippet = "old";
        EXPECT_FALSE(m_reader->GetSnippet(m_text->GetFileId(), c.pattern, c.searchType, snippet))
            << c.pattern;
        EXPECT_TRUE(snippet.isEmpty()) << c.pattern;
    }
    QString snippet;
    EXPECT_FALSE(m_reader->GetSnippet(987654, "fox", 0, snippet));
}

}  // namespace
