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
    if (!info.Holds(3)) {
        sqlite3_result_error(ctx, kBm25Info, -1);
        return;
    }
    const uint64_t phrases = info[0];
    const uint64_t columns = info[1];
    if (!info.Holds(3 + 3 * columns + 3 * phrases * columns)) {
        sqlite3_result_error(ctx, kBm25Info, -1);
        return;
    }
    const sqlite3_int64 column = sqlite3_value_int64(argv[1]);
    if (column < 0 || static_cast<uint64_t>(column) >= columns) {
        sqlite3_result_error(ctx, kBm25Column, -1);
        return;
    }
    const double k1 = argc >= 3 ? sqlite3_value_double(argv[2]) : kDefaultK1;
    const double b = argc >= 4 ? sqlite3_value_double(argv[3]) : kDefaultB;
    const uint64_t i = static_cast<uint64_t>(column);
    const float rows = static_cast<float>(info[2]);
    const float ratio = static_cast<float>(info[3 + columns + i]) / static_cast<float>(info[3 + i]);
    const uint32_t lcs = info[3 + 2 * columns + i];

    // Summed phrase by phrase in query order, so a row always gets the same score.
    double sum = 0.0;
    for (uint64_t p = 0; p < phrases; ++p) {
        const uint64_t triple = 3 + 3 * columns + 3 * (p * columns + i);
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
    sqlite3_result_double(ctx, lcs * kLcsFactor + sum);
}
