// The "sxm" module on long inputs: byte offsets stay exact far into a text that
// mixes one- to four-byte sequences and ill-formed bytes, and a cursor over a text
// of the extractors' 6 MiB limit costs far less than a plain offset per unit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PeakMemory.h"
#include "TokenizeFixture.h"
#include "tokenize/TermBudget.h"
#include "tokenize/WordTokenizer.h"

namespace {

struct Word {
    std::string bytes;
    std::string term;
};

// One term each: ASCII, two-byte letters, a three-byte letter, a pair of UTF-16
// units (U+1D400, folded to "a") behind a letter.
const Word kWords[] = {
    {"abc", "abc"},
    {"\xC3\xA4\xC3\xB6", "a\xCC\x88o\xCC\x88"},
    {"\xE1\xB8\x80x", "a\xCC\xA5x"},
    {"b\xF0\x9D\x90\x80", "ba"},
};

TEST(LargeTextTokenizeTest, OffsetsStayExactFarIntoTheText) {
    std::string input;
    std::vector<sxtest::Token> expected;
    for (int i = 0; i < 600; ++i) {
        const Word& word = kWords[i % 4];
        const int start = int(input.size());
        input += word.bytes;
        expected.push_back({word.term, start, int(input.size()), i});
        input += i % 7 == 0 ? "\xFF" : " ";  // an ill-formed byte reads as a space
    }
    EXPECT_EQ(sxtest::Tokenize(GetWordTokenizerModule(), input), expected);
}

// Runs the module over input as SQLite does, keeping no term; returns how many
// terms it gave and the last one's end offset.
int CountTerms(const std::string& input, int* lastEnd) {
    const sqlite3_tokenizer_module* module = GetWordTokenizerModule();
    sqlite3_tokenizer* tokenizer = nullptr;
    EXPECT_EQ(module->xCreate(0, nullptr, &tokenizer), SQLITE_OK);
    sqlite3_tokenizer_cursor* cursor = nullptr;
    EXPECT_EQ(module->xOpen(tokenizer, input.data(), int(input.size()), &cursor), SQLITE_OK);
    cursor->pTokenizer = tokenizer;
    const char* token = nullptr;
    int bytes = 0, start = 0, position = 0;
    int terms = 0;
    while (module->xNext(cursor, &token, &bytes, &start, lastEnd, &position) == SQLITE_OK) {
        ++terms;
    }
    module->xClose(cursor);
    module->xDestroy(tokenizer);
    return terms;
}

TEST(LargeTextTokenizeTest, ACursorOverSixMebibytesStaysSmall) {
    std::string input;
    int words = 0;
    int lastKeptEnd = 0;  // only the first words, up to the cap on distinct terms, come out
    while (input.size() < (6u << 20)) {
        input += "b" + std::to_string(words++);
        if (words == int(CTermBudget::kMaxDistinctTerms)) {
            lastKeptEnd = int(input.size());
        }
        input += "\n";
    }
    ASSERT_GT(words, int(CTermBudget::kMaxDistinctTerms));
    if (!sxtest::ResetPeakResident()) {
        GTEST_SKIP() << "the kernel cannot reset the peak resident size";
    }
    const qint64 before = sxtest::PeakResidentBytes();
    int lastEnd = 0;
    EXPECT_EQ(CountTerms(input, &lastEnd), int(CTermBudget::kMaxDistinctTerms));
    EXPECT_EQ(lastEnd, lastKeptEnd);
    // Its UTF-16 units take 12 MiB, the offsets ~7 MiB and the hashes of the
    // distinct terms 4 MiB (6 MiB while their table doubles); a plain int per unit
    // took 24 MiB more.
    const qint64 growth = sxtest::PeakResidentBytes() - before;
    EXPECT_LT(growth, 32LL << 20) << growth;
}

}  // namespace
