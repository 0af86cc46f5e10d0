// regexp(pattern, text) on real connections: whole-text matching in WHERE, NULLs,
// an invalid pattern as an SQL error, and many threads sharing the pattern cache.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "store/SqlFunctions.h"

namespace {

// A connection with the index functions and a table of file names.
class Names {
public:
    Names() {
        sqlite3_open(":memory:", &m_db);
        RegisterSqlFunctions(m_db);
        sqlite3_exec(m_db,
                     "CREATE TABLE f(name TEXT);"
                     "INSERT INTO f VALUES ('report.docx'), ('Report.pdf'), ('notes.txt'),"
                     " ('季度报告.xlsx'), (NULL);",
                     nullptr, nullptr, nullptr);
    }
    ~Names() { sqlite3_close(m_db); }

    // Names matching pattern, in table order; error set when the statement fails.
    std::vector<std::string> Match(const std::string& pattern, std::string* error = nullptr) {
        std::vector<std::string> names;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(m_db, "SELECT name FROM f WHERE name REGEXP ? ORDER BY rowid", -1, &stmt,
                           nullptr);
        sqlite3_bind_text(stmt, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
        if (rc != SQLITE_DONE && error != nullptr) {
            *error = sqlite3_errmsg(m_db);
        }
        sqlite3_finalize(stmt);
        return names;
    }

    sqlite3* Db() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

}  // namespace

TEST(RegexpFunctionTest, MatchesTheWholeTextInWhere) {
    Names names;
    struct Case {
        const char* pattern;
        std::vector<std::string> expected;
    };
    const Case kCases[] = {
        {".*\\.docx", {"report.docx"}},
        {"report", {}},  // the whole text must match, as with the ICU extension
        {"[Rr]eport\\..*", {"report.docx", "Report.pdf"}},
        {"(?i)report\\.(docx|pdf)", {"report.docx", "Report.pdf"}},
        {"\\p{Han}+\\.xlsx", {"季度报告.xlsx"}},
        {"....\\.xlsx", {"季度报告.xlsx"}},  // one character per ideograph
        {"a|notes\\.txt", {"notes.txt"}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(names.Match(c.pattern), c.expected) << c.pattern;
    }
}

TEST(RegexpFunctionTest, NullArgumentsGiveNull) {
    Names names;
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(names.Db(), "SELECT regexp(NULL, 'a'), regexp('a', NULL)", -1,
                                 &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_type(stmt, 0), SQLITE_NULL);
    EXPECT_EQ(sqlite3_column_type(stmt, 1), SQLITE_NULL);
    sqlite3_finalize(stmt);
}

TEST(RegexpFunctionTest, InvalidPatternIsAnSqlError) {
    Names names;
    for (const char* pattern : {"(", "[a-", "*x", "a{2,1}"}) {
        std::string error;
        EXPECT_TRUE(names.Match(pattern, &error).empty()) << pattern;
        EXPECT_NE(error.find("invalid regular expression in regexp()"), std::string::npos)
            << pattern << ": " << error;
    }
    // The connection stays usable and a valid pattern still matches.
    EXPECT_EQ(names.Match("notes\\.txt"), std::vector<std::string>{"notes.txt"});
}

TEST(RegexpFunctionTest, ThreadsShareCompiledPatternsSafely) {
    // More patterns than the cache holds, used by many connections at once.
    std::vector<std::string> patterns;
    for (int i = 0; i < 40; ++i) {
        patterns.push_back(i % 2 ? ".*\\.docx|x{" + std::to_string(i) + "}"
                                 : "notes\\.txt|y{" + std::to_string(i) + "}");
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            Names names;
            for (int round = 0; round < 30; ++round) {
                const int i = (t * 7 + round) % static_cast<int>(patterns.size());
                const std::string expected = i % 2 ? "report.docx" : "notes.txt";
                if (names.Match(patterns[i]) != std::vector<std::string>{expected}) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
}
