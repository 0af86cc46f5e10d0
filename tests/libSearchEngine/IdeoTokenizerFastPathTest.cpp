// The "sxj" tokenizer's fast paths checked for sameness: its ideograph scan against the
// same module with ICU's iterator over the whole text, on real paragraphs and thousands
// of random mixes; and the terms and CJieBa::Cut words against those saved from the
// version before the scan and the dictionary trie (tests/fixtures/segment). All with
// the installed dictionary.
#include <gtest/gtest.h>

#include <QLinkedList>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "IdeoSamples.h"
#include "TokenizeFixture.h"
#include "core/Singleton.h"
#include "segment/JieBa.h"
#include "tokenize/IdeoScan.h"
#include "tokenize/IdeoTokenizer.h"

QT_WARNING_DISABLE_DEPRECATED

namespace {

// The terms of one text as "start-end" in order (positions checked to count from 0),
// then the return code that ended the cursor.
struct Terms {
    std::vector<std::string> ranges;
    int rc = SQLITE_OK;
    bool operator==(const Terms& other) const { return ranges == other.ranges && rc == other.rc; }
};

std::ostream& operator<<(std::ostream& out, const Terms& terms) {
    for (const std::string& range : terms.ranges) {
        out << range << " ";
    }
    return out << "rc " << terms.rc;
}

class CModuleRunner {
public:
    explicit CModuleRunner(const sqlite3_tokenizer_module* module) : m_module(module) {
        EXPECT_EQ(module->xCreate(0, nullptr, &m_tokenizer), SQLITE_OK);
        m_tokenizer->pModule = module;
    }
    ~CModuleRunner() { m_module->xDestroy(m_tokenizer); }
    CModuleRunner(const CModuleRunner&) = delete;
    CModuleRunner& operator=(const CModuleRunner&) = delete;

    Terms Run(const std::string& text) const {
        Terms terms;
        sqlite3_tokenizer_cursor* cursor = nullptr;
        terms.rc =
            m_module->xOpen(m_tokenizer, text.data(), static_cast<int>(text.size()), &cursor);
        if (terms.rc != SQLITE_OK) {
            return terms;
        }
        cursor->pTokenizer = m_tokenizer;
        const std::string copy = text.substr(0, text.find('\0'));  // zeros end the text
        const char* token = nullptr;
        int bytes = 0, start = 0, end = 0, position = 0;
        while ((terms.rc = m_module->xNext(cursor, &token, &bytes, &start, &end, &position)) ==
               SQLITE_OK) {
            EXPECT_EQ(position, static_cast<int>(terms.ranges.size()));
            EXPECT_EQ(bytes, end - start);
            const std::string expected =
                static_cast<size_t>(start) < copy.size()
                    ? copy.substr(static_cast<size_t>(start), static_cast<size_t>(bytes))
                    : std::string();
            EXPECT_EQ(std::string(token, static_cast<size_t>(bytes)).c_str(), expected);
            terms.ranges.push_back(std::to_string(start) + "-" + std::to_string(end));
        }
        m_module->xClose(cursor);
        return terms;
    }

private:
    const sqlite3_tokenizer_module* m_module;
    sqlite3_tokenizer* m_tokenizer = nullptr;
};

// One saved line: "<kind> <sample> <hash> <number> : <items>".
struct SavedLine {
    std::string hash;
    int number = 0;
    std::vector<std::string> items;
};

std::map<std::string, SavedLine> ReadSaved(const std::string& kind) {
    std::ifstream file(SX_FIXTURES_DIR "/segment/ideo-terms.txt");
    std::map<std::string, SavedLine> saved;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string lineKind, name, colon, item;
        SavedLine entry;
        fields >> lineKind >> name >> entry.hash >> entry.number >> colon;
        if (lineKind != kind || colon != ":") {
            continue;
        }
        while (fields >> item) {
            entry.items.push_back(item);
        }
        saved[name] = entry;
    }
    return saved;
}

std::string HashText(const std::string& text) {
    char hash[17];
    std::snprintf(hash, sizeof(hash), "%016llx",
                  static_cast<unsigned long long>(sxtest::Fnv1a(text)));
    return hash;
}

}  // namespace

TEST(IdeoTokenizerFastPathTest, ScanGivesTheTermsOfWholeTextBreaking) {
    ASSERT_TRUE(CSingleton<CJieBa>::Instance()->IsLoaded());
    ASSERT_TRUE(sxtokenize::CanScanIdeographs(""));  // else both sides take the same path
    const CModuleRunner scan(GetIdeoTokenizerModule());
    const CModuleRunner whole(GetIdeoTokenizerModuleWithoutScan());
    std::vector<std::string> texts = sxtest::ReadChineseParagraphs();
    ASSERT_EQ(texts.size(), 10U);
    std::string all;
    for (const std::string& paragraph : texts) {
        all += paragraph + "\n";
    }
    texts.push_back(all);
    std::mt19937 random(4242);
    for (int i = 0; i < 1500; ++i) {
        texts.push_back(sxtest::MakeMixedText(random, 1 + static_cast<int>(random() % 40)));
        texts.push_back(sxtest::MakeEdgeText(random, 1 + static_cast<int>(random() % 40)));
    }
    for (const std::string& text : texts) {
        ASSERT_EQ(scan.Run(text), whole.Run(text)) << "text: " << text;
    }
}

TEST(IdeoTokenizerFastPathTest, TermsAndWordsMatchThoseSavedBeforeTheFastPaths) {
    CJieBa* jieba = CSingleton<CJieBa>::Instance();
    ASSERT_TRUE(jieba->IsLoaded());
    const std::map<std::string, SavedLine> savedTerms = ReadSaved("terms");
    const std::map<std::string, SavedLine> savedCuts = ReadSaved("cut");
    const std::vector<sxtest::IdeoSample> samples = sxtest::SavedSamples();
    ASSERT_EQ(savedTerms.size(), samples.size());
    ASSERT_EQ(savedCuts.size(), samples.size());
    const CModuleRunner scan(GetIdeoTokenizerModule());
    QLinkedList<QPair<int, int>> words;  // one list for every cut, as the tokenizer keeps it
    for (const sxtest::IdeoSample& sample : samples) {
        const SavedLine& terms = savedTerms.at(sample.name);
        ASSERT_EQ(terms.hash, HashText(sample.text)) << sample.name << ": the sample changed";
        const Terms actual = scan.Run(sample.text);
        EXPECT_EQ(actual.rc, terms.number) << sample.name;
        EXPECT_EQ(actual.ranges, terms.items) << sample.name;

        const SavedLine& cut = savedCuts.at(sample.name);
        EXPECT_EQ(jieba->Cut(words, sample.text), cut.number) << sample.name;
        std::vector<std::string> pairs;
        for (const auto& word : words) {
            pairs.push_back(std::to_string(word.first) + "+" + std::to_string(word.second));
        }
        EXPECT_EQ(pairs, cut.items) << sample.name;
    }
}

// Locales whose word rules differ (':' joins letters in Finnish) are not scanned; the
// module then leaves every segment to ICU and still cuts runs into words.
TEST(IdeoTokenizerFastPathTest, LocalesWithOtherRulesAreNotScanned) {
    EXPECT_TRUE(sxtokenize::CanScanIdeographs(""));
    EXPECT_TRUE(sxtokenize::CanScanIdeographs("zh_CN"));
    EXPECT_FALSE(sxtokenize::CanScanIdeographs("fi"));
    EXPECT_FALSE(sxtokenize::CanScanIdeographs("en_US_POSIX"));

    std::vector<std::string> terms;
    for (const sxtest::Token& token :
         sxtest::Tokenize(GetIdeoTokenizerModule(), "a:b 中华人民", "fi")) {
        terms.push_back(token.text);
    }
    EXPECT_EQ(terms, (std::vector<std::string>{"a:b", "中华", "华人", "人民"}));
}
