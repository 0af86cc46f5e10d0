// One document of the extractors' text limit made of ~800,000 distinct words,
// written through the real index writer in a process of its own: the tokenizers
// hand out only its first distinct words (and every later occurrence of them), so
// the writer's peak memory stays bounded; those words are found afterwards, the
// new words past the cap are not.
#include <gtest/gtest.h>

#include <QString>

#include "ChildProcess.h"
#include "IndexWriterFixture.h"
#include "PeakMemory.h"
#include "tokenize/TermBudget.h"

namespace {

using sxtest::IndexWriterTest;

// 6 MiB of text, as much as an extractor hands over for one document.
constexpr int kTextChars = 6 << 20;
// SQLite's full-text table holds every distinct term of a document until the
// document is written (~250 bytes each); the text in its UTF-8 and UTF-16 forms
// and the tokenizer's cursor add ~40 MiB. With every one of the ~800,000 words the
// writer took ~280 MiB for this document; with the first 300,000 it takes ~125 MiB.
constexpr qint64 kMaxGrowth = qint64(160) << 20;

// Two words at the start and, reversed, at the end: a phrase of them matches
// only behind the cap.
const char kOpening[] = "alpha omega\n";
const char kClosing[] = "omega alpha\n";

QString DistinctWords(int chars, int* words) {
    QString text;
    text.reserve(chars + 16);
    text += QLatin1String(kOpening);
    int serial = 0;
    while (text.size() < chars - int(sizeof(kClosing))) {
        text += QLatin1Char('b');
        text += QString::number(serial++);
        text += QLatin1Char('\n');
    }
    text += QLatin1String(kClosing);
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
    const int kept = int(CTermBudget::kMaxDistinctTerms) - 10;  // the name's terms come first
    ASSERT_GT(words, int(CTermBudget::kMaxDistinctTerms));
    for (const int serial : {0, kept / 2, kept - 1}) {
        EXPECT_EQ(Match(QStringLiteral("b%1").arg(serial)), large) << serial;
    }
    // Intended: new words past the cap are not indexed.
    for (const int serial : {int(CTermBudget::kMaxDistinctTerms), words / 2, words - 1}) {
        EXPECT_EQ(Match(QStringLiteral("b%1").arg(serial)), QStringList()) << serial;
    }
    EXPECT_EQ(Match("\"omega alpha\""), large);
    EXPECT_EQ(Match("beside"), QStringList{"small.txt"});
}

}  // namespace
