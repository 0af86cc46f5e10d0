// Tokenizer modules "sxc", "sxm", "sxi" and "sxj" seen through SQLite: the token
// lists of fts3tokenize tables, FTS4 tables that index and match with each module,
// and the state registration leaves fts3_tokenizer in.
#include "TokenizeFixture.h"
#include "segment/JieBa.h"
#include "tokenize/TokenizerRegistry.h"

#include "core/Singleton.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using sxtest::Token;

// Checks the tokenizer modules from the SQL side, in a fresh in-memory database for each test.
// SetUp registers the modules before any statement names them. Tokenize then makes an fts3tokenize
// table for a module, passes the input through Query and turns the rows back into Token values,
// while Exec runs statements that need no rows. The case tests compare these lists with fixed
// ones, and later tests use real FTS4 tables and the fts3_tokenizer function. DbCloser ends the
// connection when the fixture's pointer is destroyed.
struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

class TokenizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        sqlite3* db = nullptr;
        ASSERT_EQ(
            sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
            SQLITE_OK);
        // The pointer takes the connection before registration is checked, so it is closed even
        // when that assertion ends SetUp.
        m_db.reset(db);
        ASSERT_EQ(RegisterTokenizers(db), SQLITE_OK);
    }

    // The error text is copied before it is freed because the assertion prints it. A failed
    // assertion returns from Exec only, so the calling test goes on.
    void Exec(const std::string& sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(m_db.get(), sql.c_str(), nullptr, nullptr, &error);
        const std::string message = error != nullptr ? error : "";
        sqlite3_free(error);
        ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << message;
    }

    // Runs one query with one bound blob parameter; returns rc of the last step.
    int Query(const std::string& sql, const std::string& input,
              std::vector<std::vector<std::string>>* rows) {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(m_db.get(), sql.c_str(), -1, &statement, nullptr);
        if (rc != SQLITE_OK) {
            return rc;
        }
        // The length is passed, so the input may hold any bytes, and SQLITE_TRANSIENT makes SQLite
        // take its own copy. The result is not checked: in a statement without ?1 the bind fails
        // and the query still runs, which the registration test uses.
        sqlite3_bind_text(statement, 1, input.data(), static_cast<int>(input.size()),
                          SQLITE_TRANSIENT);
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // The text is fetched before its byte count because this call may convert the
                // value, as it does for the integer offsets, and the count must be that of the
                // converted text.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                row.emplace_back(text, static_cast<size_t>(sqlite3_column_bytes(statement, i)));
            }
            if (rows != nullptr) {
                rows->push_back(row);
            }
        }
        sqlite3_finalize(statement);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // The table is made on first use and kept for later inputs of the same module. An fts3tokenize
    // table takes its text from the comparison with the input column, and "end" is quoted because
    // END is an SQL keyword.
    std::vector<Token> Tokenize(const std::string& module, const std::string& input) {
        Exec("CREATE VIRTUAL TABLE IF NOT EXISTS tok_" + module + " USING fts3tokenize(" + module +
             ")");
        std::vector<std::vector<std::string>> rows;
        const int rc =
            Query("SELECT token, start, \"end\", position FROM tok_" + module + " WHERE input = ?1",
                  input, &rows);
        EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(m_db.get());
        std::vector<Token> tokens;
        for (const auto& row : rows) {
            tokens.push_back({row[0], std::stoi(row[1]), std::stoi(row[2]), std::stoi(row[3])});
        }
        return tokens;
    }

    std::unique_ptr<sqlite3, DbCloser> m_db;
};

// Offsets count bytes of the input with the end exclusive, while positions count terms from 0.
struct Case {
    const char* name;
    std::string input;
    std::vector<Token> expected;
};

}  // namespace

class TokenizerCases : public TokenizerTest {
protected:
    // All cases of a list run in one database. A mismatch doesn't stop the loop, so one run
    // reports each failing case by name.
    void Check(const std::string& module, const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            EXPECT_EQ(Tokenize(module, c.input), c.expected) << module << ": " << c.name;
        }
    }
};

// A two-byte character is one term, so "é" spans 0 to 2 and the "x" behind it starts at byte 2 but
// has position 1. A lead byte with nothing after it still comes out, as a term of one byte.
TEST_F(TokenizerCases, CharModuleYieldsOneLoweredCharacterPerTerm) {
    Check("sxc", {
                     {"upper ASCII", "ABC", {{"a", 0, 1, 0}, {"b", 1, 2, 1}, {"c", 2, 3, 2}}},
                     {"space is a term",
                      "Ab c",
                      {{"a", 0, 1, 0}, {"b", 1, 2, 1}, {" ", 2, 3, 2}, {"c", 3, 4, 3}}},
                     {"two-byte character", "\xC3\xA9x", {{"\xC3\xA9", 0, 2, 0}, {"x", 2, 3, 1}}},
                     {"lone lead byte at end", "a\xC3", {{"a", 0, 1, 0}, {"\xC3", 1, 2, 1}}},
                     {"empty", "", {}},
                 });
}

// Offsets refer to the input, not to the changed term: the ligature gives the two letters "fi" but
// spans its three original bytes, 0 to 3. An invalid byte ends a word and takes up an offset but
// no position, so "a" and "b" have positions 0 and 1 at bytes 0 and 2.
TEST_F(TokenizerCases, WordModuleFoldsNormalisesAndSplitsIdeographs) {
    Check("sxm",
          {
              {"punctuation is a term, space is not",
               "Hello, World",
               {{"hello", 0, 5, 0}, {",", 5, 6, 1}, {"world", 7, 12, 2}}},
              {"one term per ideograph",
               "中文字",
               {{"中", 0, 3, 0}, {"文", 3, 6, 1}, {"字", 6, 9, 2}}},
              {"ideograph outside the BMP", "\xF0\xA0\x80\x80", {{"\xF0\xA0\x80\x80", 0, 4, 0}}},
              {"mixed Latin and Chinese",
               "Hello世界ABC",
               {{"hello", 0, 5, 0}, {"世", 5, 8, 1}, {"界", 8, 11, 2}, {"abc", 11, 14, 3}}},
              {"ligature NFKD", "\xEF\xAC\x81", {{"fi", 0, 3, 0}}},
              {"E acute decomposes", "\xC3\x89", {{"e\xCC\x81", 0, 2, 0}}},
              {"full folding", "Straße Test", {{"strasse", 0, 7, 0}, {"test", 8, 12, 1}}},
              {"invalid byte splits letters",
               "a\xFF"
               "b",
               {{"a", 0, 1, 0}, {"b", 2, 3, 1}}},
              {"empty", "", {}},
          });
}

// Unlike "sxm", this module keeps the sharp s, so the two index the same word under different
// terms. Skipped bytes move offsets but not positions: in the truncated case, two stray bytes and
// a space put "cd" at byte 5 with position 1.
TEST_F(TokenizerCases, FoldModuleFoldsSimplyAndSkipsLeadingBlanks) {
    Check("sxi",
          {
              {"simple folding keeps sharp s",
               "Straße Test",
               {{"straße", 0, 7, 0}, {"test", 8, 12, 1}}},
              {"leading spaces", "  x", {{"x", 2, 3, 0}}},
              {"punctuation",
               "Hello, World",
               {{"hello", 0, 5, 0}, {",", 5, 6, 1}, {"world", 7, 12, 2}}},
              // Text behind a bad byte is still tokenized.
              {"invalid byte",
               "ab\xFF"
               "cd",
               {{"ab", 0, 2, 0}, {"cd", 3, 5, 1}}},
              {"truncated sequence mid-text", "ab\xE4\xB8 cd", {{"ab", 0, 2, 0}, {"cd", 5, 7, 1}}},
              {"empty", "", {}},
          });
}

// Whether a space becomes a term depends on what came before it: after ideographs it does, after
// Latin letters it doesn't. A line break between the ideographs and the space doesn't reset this,
// so the space at byte 7 is still a term. The ideographic space is a term even after Latin
// letters.
TEST_F(TokenizerCases, IdeoModuleCutsRunsIntoWordsAndKeepsCase) {
    Check("sxj", {
                     {"case kept", "Hello World", {{"Hello", 0, 5, 0}, {"World", 6, 11, 1}}},
                     {"space after ideographs is a term",
                      "中国 abc",
                      {{"中国", 0, 6, 0}, {" ", 6, 7, 1}, {"abc", 7, 10, 2}}},
                     {"skipped line break keeps the space rule",
                      "中国\n abc",
                      {{"中国", 0, 6, 0}, {" ", 7, 8, 1}, {"abc", 8, 11, 2}}},
                     {"tab is never a term", "中国\tabc", {{"中国", 0, 6, 0}, {"abc", 7, 10, 1}}},
                     {"space between Latin words is no term",
                      "abc 中国",
                      {{"abc", 0, 3, 0}, {"中国", 4, 10, 1}}},
                     {"ideographic space and full-width comma",
                      "abc\xE3\x80\x80"
                      "def\xEF\xBC\x8C",
                      {{"abc", 0, 3, 0},
                       {"\xE3\x80\x80", 3, 6, 1},
                       {"def", 6, 9, 2},
                       {"\xEF\xBC\x8C", 9, 12, 3}}},
                     {"mixed Latin and Chinese",
                      "Hello中国World",
                      {{"Hello", 0, 5, 0}, {"中国", 5, 11, 1}, {"World", 11, 16, 2}}},
                     {"empty", "", {}},
                 });
}

// A run whose dictionary words overlap yields one term per start offset, exactly
// the words the segmenter reports, at consecutive positions.
TEST_F(TokenizerTest, IdeoModuleYieldsEverySegmenterWordOfARun) {
    const std::string run = "中华人民共和国";
    QLinkedList<QPair<int, int>> words;
    // The expected list comes from the shared segmenter itself, so the test doesn't depend on
    // which words its dictionary holds. Each pair is a byte offset and a byte length, and
    // overlapping words may start before the previous one ends.
    CSingleton<CJieBa>::Instance()->Cut(words, run);
    // With a single word the comparison would show nothing about how a run is cut or how positions
    // advance.
    ASSERT_GT(words.size(), 1);
    std::vector<Token> expected;
    int position = 0;
    for (const auto& word : words) {
        expected.push_back(
            {run.substr(static_cast<size_t>(word.first), static_cast<size_t>(word.second)),
             word.first, word.first + word.second, position++});
    }
    EXPECT_EQ(Tokenize("sxj", run), expected);
}

// Terms longer than the 256-unit normalisation window used to fail the whole text.
TEST_F(TokenizerTest, WordModuleKeepsOverlongTerms) {
    std::string accented;
    std::string decomposed;
    for (int i = 0; i < 300; ++i) {
        accented += "\xC3\xA9";  // é: NFKD doubles it, so 256 units grow to 512
        if (i < 256) {
            decomposed += "e\xCC\x81";
        }
    }
    const std::string longWord(600, 'A');
    // Only the term text is cut: the first word keeps 256 of its 300 letters and the second 256 of
    // 600. The offsets still span the whole words, 0 to 600 and 601 to 1201, so "end" starts at
    // 1202 as if nothing had been cut.
    const std::vector<Token> expected = {
        {decomposed, 0, 600, 0}, {std::string(256, 'a'), 601, 1201, 1}, {"end", 1202, 1205, 2}};
    EXPECT_EQ(Tokenize("sxm", accented + " " + longWord + " end"), expected);
}

TEST_F(TokenizerTest, FullTextTablesIndexAndMatchWithEveryModule) {
    struct MatchCase {
        const char* module;
        std::vector<const char*> hits;
        std::vector<const char*> misses;
    };
    // FTS runs the search text through the table's own module, so "WORLD" hits where case is
    // folded, and "hello" misses in "sxj", which keeps case. "hell" misses because a plain search
    // term must equal a whole indexed term, not just its beginning.
    const MatchCase cases[] = {
        {"sxm", {"hello", "WORLD", "中国", "\"人民\""}, {"hell", "日本"}},
        {"sxi", {"hello", "WORLD"}, {"hell"}},
        {"sxc", {"hello", "中国", "世"}, {"xyz"}},
        {"sxj", {"Hello", "中国"}, {"hello", "日本"}},
    };
    for (const MatchCase& c : cases) {
        const std::string table = std::string("doc_") + c.module;
        Exec("CREATE VIRTUAL TABLE " + table + " USING fts4(content, tokenize=" + c.module + ")");
        Exec("INSERT INTO " + table + "(content) VALUES ('Hello World 中国人民 世')");
        for (const char* term : c.hits) {
            std::vector<std::vector<std::string>> rows;
            ASSERT_EQ(Query("SELECT rowid FROM " + table + " WHERE content MATCH ?1", term, &rows),
                      SQLITE_OK);
            EXPECT_EQ(rows.size(), 1U) << c.module << " should match " << term;
        }
        for (const char* term : c.misses) {
            std::vector<std::vector<std::string>> rows;
            // The result code is asserted first because a failed query also leaves rows empty and
            // would pass as a miss.
            ASSERT_EQ(Query("SELECT rowid FROM " + table + " WHERE content MATCH ?1", term, &rows),
                      SQLITE_OK);
            EXPECT_TRUE(rows.empty()) << c.module << " should not match " << term;
        }
    }
}

TEST_F(TokenizerTest, RegistrationLeavesTokenizerFunctionDisabled) {
    int enabled = -1;
    // A value of -1 asks for the current setting without changing it. Starting enabled at -1 shows
    // that SQLite really wrote the answer.
    sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, -1, &enabled);
    EXPECT_EQ(enabled, 0);
    // A literal address must not install a module.
    EXPECT_EQ(Query("SELECT fts3_tokenizer('evil', x'0100000000000000')", "", nullptr),
              SQLITE_ERROR);
    // Nor is the address of a registered module handed out to SQL.
    std::vector<std::vector<std::string>> rows;
    // Asking IS NULL makes SQLite return the number 1, which Query can read as text, where a bare
    // NULL would have no text pointer.
    ASSERT_EQ(Query("SELECT fts3_tokenizer('sxm') IS NULL", "", &rows), SQLITE_OK);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0][0], "1");
}
