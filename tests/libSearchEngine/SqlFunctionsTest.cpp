// The index connection's SQL functions on a real SQLite connection: compressor
// round trips and stored forms, damaged and hostile compressed values (NULL, and
// no allocation beyond what the value really decodes to), and the ranking
// functions on a real FTS4 table with scores worked out by hand.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zstd.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "store/SqlFunctions.h"

namespace {

using Blob = std::vector<unsigned char>;

// Copies the bytes without a terminator, so the size of the result is exactly the text's length in
// bytes.
Blob ToBlob(const std::string& text) {
    return Blob(text.begin(), text.end());
}

// Big-endian like the length header of the stored values: 70000 is 0x00011170 and gives 00 01 11
// 70. The casts keep the low 8 bits of each shifted value.
Blob Be32(uint32_t value) {
    return {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
            static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
}

// The head is taken by value, so the caller's blob stays as it was and one body can be put behind
// several headers.
Blob Concat(Blob head, const Blob& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// One value of a one-argument call, or the error text.
struct Outcome {
    // Becomes true only for a row whose value is NULL. A failed statement leaves it false, so an
    // error cannot pass for a NULL result, although type still holds its SQLITE_NULL default then.
    bool isNull = false;
    int type = SQLITE_NULL;
    Blob bytes;
    double real = 0.0;
    // Filled when the step gives no row; empty after a row.
    std::string error;
};

// Gives each test its own in-memory connection with the functions registered on it, so tables, or
// a limit lowered by one test, do not reach the next. The helpers run a statement to its end and
// copy the results out of it.
class SqlFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs; m_db
        // starts as null, and sqlite3_close accepts null.
        ASSERT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        ASSERT_EQ(RegisterSqlFunctions(m_db), SQLITE_OK);
    }
    // sqlite3_close refuses to close while a statement is still open, so whatever prepares a
    // statement on m_db has to finalize it first.
    void TearDown() override { sqlite3_close(m_db); }

    // Runs several statements separated by semicolons. ASSERT_EQ needs a function returning void,
    // and it leaves only this helper: the calling test goes on after a failure.
    void Exec(const std::string& sql) {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "") << " in " << sql;
    }

    // Runs "SELECT f(?)" with the blob (or text) bound.
    Outcome Call(const std::string& function, const Blob& value, bool asText = false) {
        // A function name cannot be a bound parameter, so it is joined into the SQL. The lambda
        // holds value by reference, which is fine because Query calls it before returning.
        return Query("SELECT " + function + "(?)", [&](sqlite3_stmt* stmt) {
            if (value.empty()) {
                // A null pointer would bind NULL, not an empty value.
                asText ? sqlite3_bind_text(stmt, 1, "", 0, SQLITE_STATIC)
                       : sqlite3_bind_zeroblob(stmt, 1, 0);
            } else if (asText) {
                // The length is passed explicitly, so zero bytes inside random data do not end the
                // text early.
                sqlite3_bind_text(stmt, 1, reinterpret_cast<const char*>(value.data()),
                                  static_cast<int>(value.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_blob(stmt, 1, value.data(), static_cast<int>(value.size()),
                                  SQLITE_TRANSIENT);
            }
        });
    }

    // Prepares, lets bind fill the parameters, then steps once: the outcome is the first column of
    // the first row, and further rows are ignored. bind has to run before the step, since SQLite
    // rejects binding on a running statement.
    template <class Bind>
    Outcome Query(const std::string& sql, Bind bind) {
        Outcome outcome;
        sqlite3_stmt* stmt = nullptr;
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        bind(stmt);
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            // The type is read before the value: SQLite leaves it undefined once another column
            // call has converted the value.
            outcome.type = sqlite3_column_type(stmt, 0);
            outcome.isNull = outcome.type == SQLITE_NULL;
            // Blob first, then its byte count, is the order SQLite asks for, as the first call may
            // convert the value. For NULL and for an empty blob the pointer is null and the count
            // 0, so the assigned range is empty; only type tells the two apart.
            const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 0));
            outcome.bytes.assign(data, data + sqlite3_column_bytes(stmt, 0));
            outcome.real = sqlite3_column_double(stmt, 0);
        } else {
            // Copied before the statement is finalized, because the message belongs to the
            // connection's latest call and its buffer may be overwritten.
            outcome.error = sqlite3_errmsg(m_db);
        }
        sqlite3_finalize(stmt);
        return outcome;
    }

    Outcome Query(const std::string& sql) {
        return Query(sql, [](sqlite3_stmt*) {});
    }

    // (rowid, score) of every row of a statement, in its order.
    std::vector<std::pair<int64_t, double>> Rows(const std::string& sql) {
        // The loop stops at whatever is not a row, an error included, so a failing statement shows
        // up as too few rows. Tests that index the result therefore assert its size first.
        std::vector<std::pair<int64_t, double>> rows;
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Column 0 must be the rowid and column 1 the score; a NULL score would read as 0.0.
            rows.emplace_back(sqlite3_column_int64(stmt, 0), sqlite3_column_double(stmt, 1));
        }
        sqlite3_finalize(stmt);
        return rows;
    }

    sqlite3* m_db = nullptr;
};

// The fixed seed gives the same bytes on each run, and a shorter result is a prefix of a longer
// one. Such data hardly compresses, so a packed value can come out larger than its source.
Blob RandomBytes(size_t count) {
    std::mt19937 random(7);
    Blob bytes(count);
    for (auto& byte : bytes) {
        byte = static_cast<unsigned char>(random());
    }
    return bytes;
}

// Appends whole pieces until the size is reached, then cuts the surplus: 256 bytes of "abc" are 86
// copies (258 bytes) less two. The piece must not be empty, or the loop would not end for a count
// above 0.
Blob Repeated(const std::string& piece, size_t count) {
    std::string text;
    while (text.size() < count) {
        text += piece;
    }
    text.resize(count);
    return ToBlob(text);
}

}  // namespace

TEST_F(SqlFunctionsTest, CompressorsRoundTripBlobsAndTexts) {
    struct Case {
        const char* name;
        Blob value;
    };
    // 255 and 256 bytes lie on the two sides of the limit up to which zstdc stores a value
    // uncompressed.
    const Case kCases[] = {
        {"one byte", ToBlob("x")},
        {"255 bytes", Repeated("abc", 255)},
        {"256 bytes", Repeated("abc", 256)},
        {"Chinese text", ToBlob("全文检索系统 full-text search 全文检索系统")},
        {"random 100 KiB", RandomBytes(100000)},
        {"repetitive 3 MiB", Repeated("the quick brown fox ", 3 << 20)},
    };
    for (const auto& c : kCases) {
        // make_pair turns the literals into plain pointers, so both pairs have one type and can
        // stand in a braced list.
        for (const auto& pair :
             {std::make_pair("lz4c", "lz4d"), std::make_pair("zstdc", "zstdd")}) {
            for (const bool asText : {false, true}) {
                // Text and blob with the same bytes must both pack to a blob. What comes back is a
                // blob in either case: the round trip keeps the bytes, not the type.
                const Outcome packed = Call(pair.first, c.value, asText);
                ASSERT_EQ(packed.type, SQLITE_BLOB) << c.name << " " << pair.first;
                const Outcome unpacked = Call(pair.second, packed.bytes);
                EXPECT_EQ(unpacked.type, SQLITE_BLOB) << c.name << " " << pair.second;
                EXPECT_EQ(unpacked.bytes, c.value) << c.name << " " << pair.second;
            }
        }
    }
}

TEST_F(SqlFunctionsTest, StoredFormsCarryTheirHeaders) {
    // zstdc keeps up to 255 bytes unchanged behind a header with the top bit set.
    const Blob short255 = Repeated("z", 255);
    // The header is 0x80000000 + 255, that is 80 00 00 FF.
    EXPECT_EQ(Call("zstdc", short255).bytes, Concat({0x80, 0x00, 0x00, 0xFF}, short255));
    EXPECT_EQ(Call("zstdc", Blob()).bytes, Blob({0x80, 0x00, 0x00, 0x00}));
    // 256 bytes and more: the plain length, then a Zstandard frame.
    const Blob packed = Call("zstdc", Repeated("z", 256)).bytes;
    // Guards the eight-byte slice below: 4 bytes of length (256 = 00 00 01 00) and the 4-byte
    // magic number that opens a Zstandard frame.
    ASSERT_GT(packed.size(), 8u);
    EXPECT_EQ(Blob(packed.begin(), packed.begin() + 8),
              Blob({0x00, 0x00, 0x01, 0x00, 0x28, 0xB5, 0x2F, 0xFD}));
    // lz4c: the plain length big-endian, then the block.
    const Blob lz4 = Call("lz4c", Repeated("q", 70000)).bytes;
    // 70000 does not fit in 16 bits, so the second byte of the length has to be non-zero too.
    EXPECT_EQ(Blob(lz4.begin(), lz4.begin() + 4), Be32(70000));
    // Shows that the block is really compressed and not 70000 bytes stored as they are.
    EXPECT_LT(lz4.size(), 1000u);
}

TEST_F(SqlFunctionsTest, EmptyAndNullValues) {
    // An empty value reads back empty, never NULL: its text would be lost.
    for (const auto& pair : {std::make_pair("lz4c", "lz4d"), std::make_pair("zstdc", "zstdd")}) {
        const Outcome unpacked = Call(pair.second, Call(pair.first, Blob()).bytes);
        // The type has to be checked as well, because a NULL result would also leave bytes empty.
        EXPECT_EQ(unpacked.type, SQLITE_BLOB) << pair.second;
        EXPECT_TRUE(unpacked.bytes.empty()) << pair.second;
    }
    // NULL is written into the SQL itself, since Call binds an empty blob or text where it has no
    // bytes.
    for (const char* function : {"lz4c", "lz4d", "zstdc", "zstdd"}) {
        EXPECT_TRUE(Query(std::string("SELECT ") + function + "(NULL)").isNull) << function;
    }
}

// Starts from valid packed values and damages one thing at a time: the header, the end of the body
// or the whole body. The text is 5000 bytes, well above the raw limit, so the zstd value is a real
// frame.
TEST_F(SqlFunctionsTest, DamagedValuesGiveNull) {
    const Blob text = Repeated("sphinx of black quartz ", 5000);
    const Blob lz4 = Call("lz4c", text).bytes;
    const Blob zstd = Call("zstdc", text).bytes;
    // The body without its 4-byte header, to be put behind a wrong length.
    const Blob lz4Body(lz4.begin() + 4, lz4.end());
    const Blob zstdBody(zstd.begin() + 4, zstd.end());
    struct Case {
        const char* name;
        const char* function;
        Blob value;
    };
    // The lengths one off, 5001 and 4999, show that decoding without an error is not enough: the
    // decoded size must equal the header. In the raw case 0x80000005 announces five bytes and four
    // follow.
    const Case kCases[] = {
        {"lz4 header only", "lz4d", Be32(0)},
        {"lz4 short value", "lz4d", {0x00, 0x01}},
        {"lz4 length too large", "lz4d", Concat(Be32(text.size() + 1), lz4Body)},
        {"lz4 length too small", "lz4d", Concat(Be32(text.size() - 1), lz4Body)},
        {"lz4 truncated block", "lz4d", Blob(lz4.begin(), lz4.end() - 3)},
        {"lz4 trailing bytes", "lz4d", Concat(lz4, {0x00, 0x00})},
        {"lz4 garbage", "lz4d", Concat(Be32(1000), RandomBytes(40))},
        {"zstd raw length mismatch", "zstdd", Concat(Be32(0x80000005), ToBlob("four"))},
        {"zstd short value", "zstdd", {0x80, 0x00, 0x00}},
        {"zstd header only", "zstdd", Be32(100)},
        {"zstd length differs from frame", "zstdd", Concat(Be32(text.size() + 1), zstdBody)},
        {"zstd truncated frame", "zstdd", Blob(zstd.begin(), zstd.end() - 5)},
        {"zstd trailing bytes", "zstdd", Concat(zstd, {0x01})},
        {"zstd garbage", "zstdd", Concat(Be32(1000), RandomBytes(40))},
    };
    for (const auto& c : kCases) {
        const Outcome outcome = Call(c.function, c.value);
        // isNull needs a row, so a function that raises an SQL error fails here; the next check
        // then prints its message.
        EXPECT_TRUE(outcome.isNull) << c.name;
        EXPECT_TRUE(outcome.error.empty()) << c.name << ": " << outcome.error;
    }
}

TEST_F(SqlFunctionsTest, HostileLengthsAllocateOnlyWhatTheValueDecodesTo) {
    // A Zstandard frame without a content size, decoding to 256 KiB of spaces,
    // under a header that claims 900 MB (within the connection's length limit).
    const Blob spaces = Repeated(" ", 256 * 1024);
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    // With this flag off the frame does not state its decoded size, so the false claim in the
    // header cannot be found by comparing two numbers before decoding.
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 0);
    // The bound is the worst case for this input, so the compressor has room enough; the blob is
    // cut to the real size afterwards.
    Blob frame(ZSTD_compressBound(spaces.size()));
    const size_t frameSize =
        ZSTD_compress2(cctx, frame.data(), frame.size(), spaces.data(), spaces.size());
    ZSTD_freeCCtx(cctx);
    // The compressor returns either a size or an error code in the same integer, so it must be
    // tested before it is used as a size.
    ASSERT_FALSE(ZSTD_isError(frameSize));
    frame.resize(frameSize);
    // The control: behind its true length the same frame decodes, so a NULL in the cases below
    // comes from the claimed length and not from the frame.
    ASSERT_EQ(Call("zstdd", Concat(Be32(spaces.size()), frame)).bytes, spaces);

    struct Case {
        const char* name;
        const char* function;
        Blob value;
    };
    // An LZ4 block expands at most about 255 times, so 4000 bytes can give roughly 1 MB, far from
    // either claim.
    const Case kCases[] = {
        {"zstd frame under a 900 MB claim", "zstdd", Concat(Be32(900000000), frame)},
        {"lz4 block under a 4 GiB claim", "lz4d", Concat(Be32(0xFFFFFFFF), RandomBytes(4000))},
        {"lz4 block under a 900 MB claim", "lz4d", Concat(Be32(900000000), RandomBytes(4000))},
    };
    for (const auto& c : kCases) {
        // Passing 1 resets the peak to the memory in use now, so the reading after the call covers
        // this case alone. The counter sees memory taken through SQLite's allocator.
        sqlite3_memory_highwater(1);
        const Outcome outcome = Call(c.function, c.value);
        EXPECT_TRUE(outcome.isNull) << c.name;
        // 8 MiB leaves room for the 256 KiB the frame decodes to and for SQLite's own work, yet is
        // far below 900 MB.
        EXPECT_LT(sqlite3_memory_highwater(0), 8 << 20) << c.name;
    }
}

TEST_F(SqlFunctionsTest, DecodedLengthIsBoundByTheConnectionLimit) {
    const Blob text = Repeated("limit ", 20000);
    const Blob lz4 = Call("lz4c", text).bytes;
    const Blob zstd = Call("zstdc", text).bytes;
    // Lowered only after packing, as the 20000-byte source would already exceed it. The packed
    // values must stay below 10000 bytes, or binding them would fail and the decoders would not be
    // what is tested.
    sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, 10000);
    EXPECT_TRUE(Call("lz4d", lz4).isNull);
    EXPECT_TRUE(Call("zstdd", zstd).isNull);
}

// Documents of a two-column FTS4 table (default tokenizer); bodies of 3, 2, 1, 2
// and 2 terms, so the average body length is exactly 2.
class RankFunctionsTest : public SqlFunctionsTest {
protected:
    void SetUp() override {
        // Must come first: it opens the connection that Exec uses and registers the functions.
        SqlFunctionsTest::SetUp();
        Exec(
            "CREATE VIRTUAL TABLE docs USING fts4(title, body);"
            "INSERT INTO docs(rowid, title, body) VALUES"
            " (1, 'apple pie', 'apple banana apple'),"
            " (2, 'banana bread', 'banana apple'),"
            " (3, 'cherry tart', 'cherry'),"
            " (4, 'date cake', 'date fig'),"
            " (5, 'grape jam', 'grape kiwi');");
    }
};

TEST_F(RankFunctionsTest, SxRankWeighsHitRatiosPerColumn) {
    // 'apple': title hits over all rows 1, body hits over all rows 3.
    // Row 1: title 1/1, body 2/3; row 2: body 1/3. Weight 2 for the title, 1 for the body.
    const auto rows = Rows(
        "SELECT rowid, sxrank(matchinfo(docs, 'pcx'), 2.0) AS s FROM docs "
        "WHERE docs MATCH 'apple' ORDER BY s DESC");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first, 1);
    // The single weight applies to the title and the body falls back to 1.0: 2 x 1/1 + 1 x 2/3 =
    // 2.667.
    EXPECT_DOUBLE_EQ(rows[0].second, 2.0 * 1.0 / 1.0 + 1.0 * 2.0 / 3.0);
    EXPECT_EQ(rows[1].first, 2);
    // Its title has no 'apple', so only the body counts: 1 of 3 hits.
    EXPECT_DOUBLE_EQ(rows[1].second, 1.0 * 1.0 / 3.0);

    // Without weights every column counts 1.0.
    const auto plain = Rows(
        "SELECT rowid, sxrank(matchinfo(docs, 'pcx')) FROM docs WHERE docs MATCH 'banana' "
        "ORDER BY rowid");
    ASSERT_EQ(plain.size(), 2u);
    // 'banana' has one title hit (row 2) and two body hits (rows 1 and 2), hence the divisors 1
    // and 2.
    EXPECT_DOUBLE_EQ(plain[0].second, 0.0 + 1.0 / 2.0);        // body only
    EXPECT_DOUBLE_EQ(plain[1].second, 1.0 / 1.0 + 1.0 / 2.0);  // title and body
}

// The BM25 score of one phrase of a row, in the precision the function uses.
double Bm25Term(int rows, int df, int tf, float ratio, double k1, double b) {
    // With 5 rows and a phrase in 2 of them this is ln(3.5 / 2.5). The casts to float must stay
    // where they are: EXPECT_DOUBLE_EQ allows only a few units in the last place of a double.
    float idf = static_cast<float>(std::log((static_cast<float>(rows) - df + 0.5) / (df + 0.5)));
    // ratio is the row's length divided by the average. For 1.5, tf 2, k1 1.2 and b 0.75: 2.2 x 2
    // / (1.375 x 1.2 + 2) = 4.4 / 3.65.
    const float weight = static_cast<float>(((1 + k1) * tf) / ((ratio * b + (1 - b)) * k1 + tf));
    return idf * weight;
}

TEST_F(RankFunctionsTest, Bm25AddsTheInOrderRunToOkapiScores) {
    // 'apple banana' in the body (column 1): N = 5, average length 2, both
    // phrases in 2 rows. Row 1 "apple banana apple": length 3, tf 2 and 1, the
    // phrases in query order side by side (run 2). Row 2 "banana apple": length 2,
    // tf 1 and 1, run 1.
    const double row1 =
        2 * 4096.0 + Bm25Term(5, 2, 2, 1.5f, 1.2, 0.75) + Bm25Term(5, 2, 1, 1.5f, 1.2, 0.75);
    // Each step of the run adds 4096, far more than the BM25 parts here (about 0.68 and 0.67), so
    // the run decides the order. Length 2 equals the average, which makes both weights 2.2 / 2.2 =
    // 1.
    const double row2 =
        1 * 4096.0 + Bm25Term(5, 2, 1, 1.0f, 1.2, 0.75) + Bm25Term(5, 2, 1, 1.0f, 1.2, 0.75);
    // By hand: idf = ln(3.5 / 2.5) = 0.33647; row 1 weights 4.4 / 3.65 and 2.2 / 2.65.
    EXPECT_NEAR(row1, 8192 + 0.336472 * (4.4 / 3.65 + 2.2 / 2.65), 1e-5);
    EXPECT_NEAR(row2, 4096 + 0.336472 * 2, 1e-5);

    // The letters fix the order of the matchinfo integers: phrases, columns, rows, average
    // lengths, this row's lengths, longest runs, hit triples. The argument 1 selects the body.
    const auto rows = Rows(
        "SELECT rowid, sxbm25(matchinfo(docs, 'pcnalsx'), 1) AS s FROM docs "
        "WHERE docs MATCH 'apple banana' ORDER BY s DESC");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].first, 1);
    EXPECT_DOUBLE_EQ(rows[0].second, row1);
    EXPECT_EQ(rows[1].first, 2);
    EXPECT_DOUBLE_EQ(rows[1].second, row2);

    // A third argument sets k1 and leaves b at 0.75; a fourth sets b.
    const auto k1Only = Rows(
        "SELECT rowid, sxbm25(matchinfo(docs, 'pcnalsx'), 1, 2.0) FROM docs "
        "WHERE docs MATCH 'apple banana' AND rowid = 1");
    ASSERT_EQ(k1Only.size(), 1u);
    // With k1 = 2 the weights become 6 / 4.75 and 3 / 3.75; the run part stays 8192.
    EXPECT_DOUBLE_EQ(k1Only[0].second, 8192 + Bm25Term(5, 2, 2, 1.5f, 2.0, 0.75) +
                                           Bm25Term(5, 2, 1, 1.5f, 2.0, 0.75));
    const auto both = Rows(
        "SELECT rowid, sxbm25(matchinfo(docs, 'pcnalsx'), 1, 2.0, 0.0) FROM docs "
        "WHERE docs MATCH 'apple banana' AND rowid = 1");
    ASSERT_EQ(both.size(), 1u);
    // b = 0 takes the length out of the formula: the weights are 6 / 4 = 1.5 and 3 / 3 = 1,
    // whatever the ratio.
    EXPECT_DOUBLE_EQ(both[0].second,
                     8192 + Bm25Term(5, 2, 2, 1.5f, 2.0, 0.0) + Bm25Term(5, 2, 1, 1.5f, 2.0, 0.0));
}

TEST_F(RankFunctionsTest, Bm25ScoresAreTheSameOnEveryRun) {
    std::string query;
    // Builds 24 alternating terms; with the final 'kiwi' the query has 25 phrases, many of them
    // repeated.
    for (int i = 0; i < 24; ++i) {
        query += (i % 2 ? "apple OR " : "banana OR ");
    }
    query += "kiwi";
    const std::string sql =
        "SELECT rowid, sxbm25(matchinfo(docs, 'pcnalsx'), 1) FROM docs "
        "WHERE docs MATCH '" +
        query + "' ORDER BY rowid";
    const auto first = Rows(sql);
    // 'apple' and 'banana' match rows 1 and 2, 'kiwi' matches row 5.
    ASSERT_EQ(first.size(), 3u);
    for (int run = 0; run < 20; ++run) {
        // Rows prepares a new statement each time, and the scores are compared exactly, without a
        // tolerance.
        EXPECT_EQ(Rows(sql), first);
    }
}

TEST_F(RankFunctionsTest, Bm25FromTheDocsizeRowIsTheSameNumberAsBm25) {
    // Long bodies, so that term counts take more than one varint byte.
    std::string words;
    // Gives 43 times 'apple' (i = 0, 7, ... 294) among 300 words. With the closing 'banana' the
    // body has 301 terms, and one varint byte reaches only 127.
    for (int i = 0; i < 300; ++i) {
        words += i % 7 == 0 ? "apple " : "filler ";
    }
    Exec("INSERT INTO docs(rowid, title, body) VALUES (6, 'apple', '" + words + "banana')");
    const char* const patterns[] = {"apple",         "apple banana",  "\"banana apple\"",
                                    "apple OR kiwi", "apple -banana", "body:apple title:pie"};
    for (const char* pattern : patterns) {
        const std::string where =
            std::string(" WHERE docs MATCH '") + pattern + "' ORDER BY docs.rowid";
        const auto expected =
            Rows("SELECT docs.rowid, sxbm25(matchinfo(docs, 'pcnalsx'), 1) FROM docs" + where);
        // Without this, two empty results would compare equal and prove nothing.
        ASSERT_FALSE(expected.empty()) << pattern;
        // The 'pcnasx' layout has no 'l': the row's lengths come from the size blob of the docsize
        // table, which holds one varint per column. The body is column 1, so the title's varint
        // has to be skipped first.
        EXPECT_EQ(Rows("SELECT docs.rowid, sxbm25d(matchinfo(docs, 'pcnasx'), d.size, 1) FROM docs "
                       "LEFT JOIN docs_docsize d ON d.docid = docs.rowid" +
                       where),
                  expected)
            << pattern;
        // The same comparison for column 0, whose length is the first varint, with k1 and b given.
        EXPECT_EQ(Rows("SELECT docs.rowid, sxbm25d(matchinfo(docs, 'pcnasx'), d.size, 0, 2.0, "
                       "0.5) FROM docs LEFT JOIN docs_docsize d ON d.docid = docs.rowid" +
                       where),
                  Rows("SELECT docs.rowid, sxbm25(matchinfo(docs, 'pcnalsx'), 0, 2.0, 0.5) FROM "
                       "docs" +
                       where))
            << pattern;
    }
}

TEST_F(RankFunctionsTest, AMissingOrShortDocsizeRowIsCorruption) {
    // NULL is what the left join yields without a docsize row. x'03' ends after the title's
    // length, and in x'0380' the second varint has its continuation bit set but no next byte. The
    // bytes of '3 4' would read as varints, so it must be refused for being text.
    const char* const docsizes[] = {"NULL", "x''", "x'03'", "x'0380'", "'3 4'"};
    for (const char* docsize : docsizes) {
        const std::string sql = std::string("SELECT sxbm25d(matchinfo(docs, 'pcnasx'), ") +
                                docsize + ", 1) FROM docs WHERE docs MATCH 'apple'";
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        // Stepped here rather than through Query, which keeps the message but not the codes. The
        // step returns the primary code; the extended one is asked for separately, before the
        // statement is finalized.
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_CORRUPT) << sql;
        EXPECT_EQ(sqlite3_extended_errcode(m_db), SQLITE_CORRUPT_VTAB) << sql;
        EXPECT_STREQ(sqlite3_errmsg(m_db), "invalid docsize blob passed to function sxbm25d()");
        sqlite3_finalize(stmt);
    }
}

TEST_F(RankFunctionsTest, BadArgumentsAndShortMatchinfoAreErrors) {
    struct Case {
        const char* sql;
        const char* error;
    };
    // The hand-written blobs hold 32-bit integers in little-endian order, so 01000000 is 1. For P
    // = 1 and C = 2, 'pcx' takes 2 + 3 x 2 = 8 integers, 'pcnalsx' 15 and 'pcnasx' 13; the blobs
    // here stop at 2, 4 and 5.
    const Case kCases[] = {
        {"SELECT sxrank(matchinfo(docs, 'pcx'), 1, 2, 3) FROM docs WHERE docs MATCH 'apple'",
         "wrong number of arguments to function sxrank()"},
        {"SELECT sxrank()", "wrong number of arguments to function sxrank()"},
        // P = 1, C = 2, but no triples behind them.
        {"SELECT sxrank(x'0100000002000000')",
         "invalid matchinfo blob passed to function sxrank()"},
        {"SELECT sxrank(x'010000')", "invalid matchinfo blob passed to function sxrank()"},
        {"SELECT sxrank(NULL)", "invalid matchinfo blob passed to function sxrank()"},
        // A huge phrase count must not be read past the blob.
        {"SELECT sxrank(x'FFFFFFFF0100000000000000000000000000000000')",
         "invalid matchinfo blob passed to function sxrank()"},
        {"SELECT sxbm25(matchinfo(docs, 'pcnalsx'), 2) FROM docs WHERE docs MATCH 'apple'",
         "invalid column index passed to function sxbm25()"},
        {"SELECT sxbm25(matchinfo(docs, 'pcnalsx'), -1) FROM docs WHERE docs MATCH 'apple'",
         "invalid column index passed to function sxbm25()"},
        {"SELECT sxbm25(matchinfo(docs, 'pcnalsx')) FROM docs WHERE docs MATCH 'apple'",
         "wrong number of arguments to function sxbm25()"},
        // The 'pcx' layout is shorter than what sxbm25 reads.
        {"SELECT sxbm25(matchinfo(docs, 'pcx'), 1) FROM docs WHERE docs MATCH 'apple'",
         "invalid matchinfo blob passed to function sxbm25()"},
        {"SELECT sxbm25(x'01000000020000000500000002000000', 0)",
         "invalid matchinfo blob passed to function sxbm25()"},
        {"SELECT sxbm25d(matchinfo(docs, 'pcnasx'), x'0102') FROM docs WHERE docs MATCH 'apple'",
         "wrong number of arguments to function sxbm25d()"},
        {"SELECT sxbm25d(matchinfo(docs, 'pcnasx'), x'0102', 2) FROM docs WHERE docs MATCH "
         "'apple'",
         "invalid column index passed to function sxbm25d()"},
        // The 'pcnalsx' layout is not the one sxbm25d reads: too short for its P.
        {"SELECT sxbm25d(x'0100000002000000050000000200000002000000', x'0102', 1)",
         "invalid matchinfo blob passed to function sxbm25d()"},
    };
    for (const auto& c : kCases) {
        // Query expects the prepare to succeed, so even a wrong argument count has to be reported
        // by the function when it runs. A call that wrongly succeeds leaves error empty and fails
        // the comparison.
        EXPECT_EQ(Query(c.sql).error, c.error) << c.sql;
    }
}
