// The ranking functions sxrank and sxbm25 (layouts and formulas at the top of
// RankFunctions.h). Every word of the matchinfo blob is read only after the blob's
// size has been checked against the layout its P and C imply.
#include "store/RankFunctions.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

const char kSxRankArgs[] = "wrong number of arguments to function sxrank()";
const char kSxRankInfo[] = "invalid matchinfo blob passed to function sxrank()";
const char kBm25Args[] = "wrong number of arguments to function sxbm25()";
const char kBm25Info[] = "invalid matchinfo blob passed to function sxbm25()";
const char kBm25Column[] = "invalid column index passed to function sxbm25()";
const char kBm25dArgs[] = "wrong number of arguments to function sxbm25d()";
const char kBm25dInfo[] = "invalid matchinfo blob passed to function sxbm25d()";
const char kBm25dColumn[] = "invalid column index passed to function sxbm25d()";
const char kBm25dDocsize[] = "invalid docsize blob passed to function sxbm25d()";

constexpr double kDefaultK1 = 1.2;
constexpr double kDefaultB = 0.75;
// What an idf that is not a number counts as: 2^-52.
const float kNanIdf = std::ldexp(1.0f, -52);
constexpr double kLcsFactor = 4096.0;

// The matchinfo blob as unsigned 32-bit words in native order. SQLite gives no
// alignment guarantee for a blob, so words are copied out.
class CMatchInfo {
public:
    explicit CMatchInfo(sqlite3_value* value)
        : m_pData(static_cast<const unsigned char*>(sqlite3_value_blob(value))),
          m_nWords(static_cast<uint64_t>(sqlite3_value_bytes(value)) / sizeof(uint32_t)) {}

    bool Holds(uint64_t words) const { return m_pData != nullptr && words <= m_nWords; }

    uint32_t operator[](uint64_t index) const {
        uint32_t word;
        std::memcpy(&word, m_pData + index * sizeof(uint32_t), sizeof(word));
        return word;
    }

private:
    const unsigned char* m_pData;
    uint64_t m_nWords;
};

// Where the words of one row's score are: the column scored, this row's terms in
// it, and the word indexes of the run per column and of the first triple.
struct Bm25Parts {
    uint64_t phrases;
    uint64_t columns;
    uint64_t column;
    uint32_t length;
    uint64_t lcsAt;
    uint64_t triplesAt;
};

// The error texts of one function's layout checks.
struct Bm25Errors {
    const char* info;
    const char* column;
};

// Reads P and C and the column argument of a blob that holds, after [0] P, [1] C,
// [2] N, perColumn words per column and then the triples, the run being the
// last of those per-column parts; false (the error set) when they do not fit.
bool ReadBm25Layout(sqlite3_context* ctx, const CMatchInfo& info, sqlite3_value* columnArg,
                    uint64_t perColumn, const Bm25Errors& errors, Bm25Parts& parts) {
    if (!info.Holds(3)) {
        sqlite3_result_error(ctx, errors.info, -1);
        return false;
    }
    parts.phrases = info[0];
    parts.columns = info[1];
    if (!info.Holds(3 + perColumn * parts.columns + 3 * parts.phrases * parts.columns)) {
        sqlite3_result_error(ctx, errors.info, -1);
        return false;
    }
    const sqlite3_int64 column = sqlite3_value_int64(columnArg);
    if (column < 0 || static_cast<uint64_t>(column) >= parts.columns) {
        sqlite3_result_error(ctx, errors.column, -1);
        return false;
    }
    parts.column = static_cast<uint64_t>(column);
    parts.lcsAt = 3 + (perColumn - 1) * parts.columns;
    parts.triplesAt = 3 + perColumn * parts.columns;
    return true;
}

// lcs * 4096 + Okapi BM25 of the column; k1 and b from their arguments when given.
double Bm25Score(const CMatchInfo& info, const Bm25Parts& parts, sqlite3_value* k1Arg,
                 sqlite3_value* bArg) {
    const double k1 = k1Arg != nullptr ? sqlite3_value_double(k1Arg) : kDefaultK1;
    const double b = bArg != nullptr ? sqlite3_value_double(bArg) : kDefaultB;
    const uint64_t i = parts.column;
    const float rows = static_cast<float>(info[2]);
    const float ratio = static_cast<float>(parts.length) / static_cast<float>(info[3 + i]);
    const uint32_t lcs = info[parts.lcsAt + i];

    // Summed phrase by phrase in query order, so a row always gets the same score.
    double sum = 0.0;
    for (uint64_t p = 0; p < parts.phrases; ++p) {
        const uint64_t triple = parts.triplesAt + 3 * (p * parts.columns + i);
        const uint32_t tf = info[triple];
        const uint32_t df = info[triple + 2];
        const float rowsWithout = rows - static_cast<float>(df);
        float idf = static_cast<float>(std::log((rowsWithout + 0.5) / (df + 0.5)));
        if (std::isnan(idf)) {
            idf = kNanIdf;
        }
        const float weight =
            static_cast<float>(((1 + k1) * tf) / ((ratio * b + (1 - b)) * k1 + tf));
        sum += idf * weight;
    }
    return lcs * kLcsFactor + sum;
}

// The terms of column i in an FTS4 docsize blob: one varint per column (7 bits a
// byte, least significant first, the high bit set on all but the last byte), cut
// to 32 bits as matchinfo's 'l' does. False for a blob that holds fewer.
bool DocsizeTerms(sqlite3_value* value, uint64_t columns, uint64_t i, uint32_t& terms) {
    if (sqlite3_value_type(value) != SQLITE_BLOB) {
        return false;
    }
    const auto* at = static_cast<const unsigned char*>(sqlite3_value_blob(value));
    const unsigned char* const end = at + sqlite3_value_bytes(value);
    for (uint64_t c = 0; c < columns; ++c) {
        uint64_t number = 0;
        for (int shift = 0;; shift += 7) {
            if (at == end || shift > 63) {
                return false;
            }
            const unsigned char byte = *at++;
            number |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) {
                break;
            }
        }
        if (c == i) {
            terms = static_cast<uint32_t>(number);
            return true;
        }
    }
    return false;
}

}  // namespace

void SxRankFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 1) {
        sqlite3_result_error(ctx, kSxRankArgs, -1);
        return;
    }
    const CMatchInfo info(argv[0]);
    if (!info.Holds(2)) {
        sqlite3_result_error(ctx, kSxRankInfo, -1);
        return;
    }
    const uint64_t phrases = info[0];
    const uint64_t columns = info[1];
    const uint64_t weights = static_cast<uint64_t>(argc - 1);
    if (weights > columns) {
        sqlite3_result_error(ctx, kSxRankArgs, -1);
        return;
    }
    if (!info.Holds(2 + 3 * phrases * columns)) {
        sqlite3_result_error(ctx, kSxRankInfo, -1);
        return;
    }
    double score = 0.0;
    for (uint64_t p = 0; p < phrases; ++p) {
        for (uint64_t c = 0; c < columns; ++c) {
            const uint64_t triple = 2 + 3 * (p * columns + c);
            const uint32_t hitsInRow = info[triple];
            const uint32_t hitsInAllRows = info[triple + 1];
            if (hitsInRow == 0) {
                continue;
            }
            const double weight = c < weights ? sqlite3_value_double(argv[c + 1]) : 1.0;
            score += weight * (static_cast<double>(hitsInRow) / hitsInAllRows);
        }
    }
    sqlite3_result_double(ctx, score);
}

void Bm25RankFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 2) {
        sqlite3_result_error(ctx, kBm25Args, -1);
        return;
    }
    const CMatchInfo info(argv[0]);
    Bm25Parts parts{};
    if (!ReadBm25Layout(ctx, info, argv[1], 3, {kBm25Info, kBm25Column}, parts)) {
        return;
    }
    parts.length = info[3 + parts.columns + parts.column];
    sqlite3_result_double(
        ctx, Bm25Score(info, parts, argc >= 3 ? argv[2] : nullptr, argc >= 4 ? argv[3] : nullptr));
}

void Bm25DocsizeRankFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc < 3) {
        sqlite3_result_error(ctx, kBm25dArgs, -1);
        return;
    }
    const CMatchInfo info(argv[0]);
    Bm25Parts parts{};
    if (!ReadBm25Layout(ctx, info, argv[2], 2, {kBm25dInfo, kBm25dColumn}, parts)) {
        return;
    }
    if (!DocsizeTerms(argv[1], parts.columns, parts.column, parts.length)) {
        // What matchinfo's 'l' reports for a missing or damaged docsize row.
        sqlite3_result_error(ctx, kBm25dDocsize, -1);
        sqlite3_result_error_code(ctx, SQLITE_CORRUPT_VTAB);
        return;
    }
    sqlite3_result_double(
        ctx, Bm25Score(info, parts, argc >= 4 ? argv[3] : nullptr, argc >= 5 ? argv[4] : nullptr));
}
