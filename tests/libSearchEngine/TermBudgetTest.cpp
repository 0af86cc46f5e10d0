// The distinct-term cap of every tokenizer module: over the size from which the
// cursor tracks its terms, exactly the first cap distinct terms come out, every
// later occurrence of them too, with the positions and offsets they have without
// the cap; below that size nothing is cut (queries and ordinary documents).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TokenizeFixture.h"
#include "tokenize/CharTokenizer.h"
#include "tokenize/FoldTokenizer.h"
#include "tokenize/IdeoTokenizer.h"
#include "tokenize/TermBudget.h"
#include "tokenize/WordTokenizer.h"

namespace {

using sxtest::Token;

// A lowered cap, so that a tracked input of little more than the threshold
// passes it many times over.
constexpr size_t kTestCap = 1000;

class LoweredCap {
public:
    explicit LoweredCap(size_t cap) { CTermBudget::SetMaxDistinctTermsForTest(cap); }
    ~LoweredCap() { CTermBudget::SetMaxDistinctTermsForTest(0); }
};

std::string AsciiWord(int serial) {
    return "b" + std::to_string(serial) + " ";
}

// One ideograph per serial: "sxc" makes a term of each character, so none needs a
// space behind it.
std::string Ideograph(int serial) {
    return sxtest::Utf8(0x4E00 + static_cast<uint32_t>(serial % 0x5000));
}

struct Case {
    const char* name;
    const sqlite3_tokenizer_module* module;
    std::string (*word)(int serial);
};

// New words, each followed by one of the first hundred, up to bytes: the early
// words come back long after the cap is reached.
std::string MixedText(std::string (*word)(int), size_t bytes) {
    std::string text;
    for (int serial = 0; text.size() < bytes; ++serial) {
        text += word(serial) + word(serial % 100);
    }
    return text;
}

// tokens without those whose text is not among the first cap distinct texts.
std::vector<Token> KeepFirstDistinct(const std::vector<Token>& tokens, size_t cap) {
    std::set<std::string> kept;
    std::vector<Token> result;
    for (const Token& token : tokens) {
        if (kept.count(token.text) == 0 && kept.size() < cap) {
            kept.insert(token.text);
        }
        if (kept.count(token.text) != 0) {
            result.push_back(token);
        }
    }
    return result;
}

size_t DistinctTexts(const std::vector<Token>& tokens) {
    std::set<std::string> texts;
    for (const Token& token : tokens) {
        texts.insert(token.text);
    }
    return texts.size();
}

std::vector<Case> Cases() {
    return {{"sxc", GetCharTokenizerModule(), Ideograph},
            {"sxm", GetWordTokenizerModule(), AsciiWord},
            {"sxi", GetFoldTokenizerModule(), AsciiWord},
            {"sxj", GetIdeoTokenizerModule(), AsciiWord}};
}

TEST(TermBudgetTest, ALargeInputGivesTheFirstDistinctTermsAndAllTheirOccurrences) {
    CTermBudget::TakeCapReached();  // clears what an earlier test left on this thread
    for (const Case& c : Cases()) {
        const std::string text = MixedText(c.word, CTermBudget::kTrackedInputBytes + 4096);
        // Fewer distinct terms than the real cap: nothing is cut.
        const std::vector<Token> whole = sxtest::Tokenize(c.module, text);
        ASSERT_GT(DistinctTexts(whole), kTestCap) << c.name;
        EXPECT_FALSE(CTermBudget::TakeCapReached()) << c.name;
        std::vector<Token> capped;
        {
            LoweredCap lowered(kTestCap);
            capped = sxtest::Tokenize(c.module, text);
        }
        EXPECT_TRUE(CTermBudget::TakeCapReached()) << c.name;
        EXPECT_EQ(DistinctTexts(capped), kTestCap) << c.name;
        const std::vector<Token> expected = KeepFirstDistinct(whole, kTestCap);
        ASSERT_EQ(capped.size(), expected.size()) << c.name;
        EXPECT_TRUE(capped == expected) << c.name;
        // Repeats of the first words keep coming to the end of the text.
        EXPECT_EQ(capped.back(), whole.back()) << c.name;
    }
}

TEST(TermBudgetTest, AnInputUpToTheThresholdIsNeverCut) {
    LoweredCap lowered(3);
    CTermBudget atThreshold(CTermBudget::kTrackedInputBytes);
    CTermBudget overThreshold(CTermBudget::kTrackedInputBytes + 1);
    for (const char* term : {"a", "b", "c", "d", "a"}) {
        EXPECT_TRUE(atThreshold.Admit(term, 1)) << term;
    }
    for (const auto& [term, admitted] : std::vector<std::pair<const char*, bool>>{
             {"a", true}, {"b", true}, {"c", true}, {"d", false}, {"a", true}, {"e", false}}) {
        EXPECT_EQ(overThreshold.Admit(term, 1), admitted) << term;
    }
    CTermBudget::TakeCapReached();
    for (const Case& c : Cases()) {
        const std::string text = MixedText(c.word, 200);
        const std::vector<Token> tokens = sxtest::Tokenize(c.module, text);
        EXPECT_GT(DistinctTexts(tokens), 3u) << c.name;
        EXPECT_FALSE(CTermBudget::TakeCapReached()) << c.name;
    }
}

}  // namespace
