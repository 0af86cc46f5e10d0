// One document of the extractors' text limit made of ~800,000 distinct words,
// written through the real index writer in a process of its own: the writer's peak
// memory stays bounded and the words are found afterwards.
#include <gtest/gtest.h>

#include <QString>

#include "ChildProcess.h"
#include "IndexWriterFixture.h"
#include "PeakMemory.h"

namespace {

using sxtest::IndexWriterTest;

// 6 MiB of text, as much as an extractor hands over for one document.
constexpr int kTextChars = 6 << 20;
// SQLite's full-text table holds every distinct term of a document until the
// document is written (~250 bytes each: ~200 MiB here); the text in its UTF-8 and
// UTF-16 forms and the tokenizer's cursor add ~40 MiB. Before, the writer took
// ~280 MiB for this document, and the service indexing it well over 700 MB.
constexpr qint64 kMaxGrowth = qint64(300) << 20;

QString DistinctWords(int chars, int* words) {
    QString text;
    text.reserve(chars + 16);
    int serial = 0;
    while (text.size() < chars) {
        text += QLatin1Char('b');
        text += QString::number(serial++);
        text += QLatin1Char('\n');
    }
    *words = serial;
    return text;
}

TEST_F(IndexWriterTest, ADocumentOfDistinctWordsIsIndexedInBoundedMemory) {
    SX_RUN_IN_OWN_PROCESS();
    int words = 0;
    const QString text = DistinctWords(kTextChars, &words);
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    ASSERT_TRUE(index.AddFile(MakeDoc("small.txt", "beside the large one"), true));
    const auto doc = MakeDoc("words.txt", text);
    const qint64 before = sxtest::PeakResidentBytes();
    ASSERT_GT(before, 0);
    ASSERT_TRUE(index.AddFile(doc, true));
    DestroyIndex();
    const qint64 growth = sxtest::PeakResidentBytes() - before;
    EXPECT_LT(growth, kMaxGrowth) << growth;
    const QStringList large = {"words.txt"};
    for (const int serial : {0, words / 2, words - 1}) {
        EXPECT_EQ(Match(QStringLiteral("b%1").arg(serial)), large) << serial;
    }
    EXPECT_EQ(Match("beside"), QStringList{"small.txt"});
}

}  // namespace
