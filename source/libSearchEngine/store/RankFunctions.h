// The full-text ranking functions, as SQLite scalar functions over an FTS4
// matchinfo blob (unsigned 32-bit words in native byte order). Stateless; any
// thread. Scores are summed in a fixed order, so one row always scores the same.
//
// sxrank(matchinfo 'pcx', w0, w1, ...): [0] phrases P, [1] columns C, then per
//   phrase p and column c (phrase-major) the triple (hits in this row, hits in all
//   rows, rows with a hit). Score = sum over p, c with h > 0 of w_c * h / H, where
//   w_c is argument c + 1 when given, else 1.0.
// sxbm25(matchinfo 'pcnalsx', column, k1 = 1.2, b = 0.75): [0] P, [1] C, [2] rows
//   N, [3..3+C) average terms per column, [3+C..3+2C) this row's terms per column,
//   [3+2C..3+3C) longest in-order phrase run per column, then the triples as
//   above. Score = lcs(column) * 4096 + Okapi BM25 of the column.
// sxbm25d(matchinfo 'pcnasx', docsize, column, k1 = 1.2, b = 0.75): sxbm25's score
//   from the blob without this row's term counts ([0] P, [1] C, [2] N, [3..3+C)
//   averages, [3+C..3+2C) runs, then the triples) and the row's FTS4 docsize
//   blob, which holds them; a docsize blob that is no blob or too short is
//   SQLITE_CORRUPT_VTAB, as matchinfo's own reading of it is.
// A matchinfo blob shorter than its layout, too many weights or a column index
// outside [0, C) is an SQL error.
#pragma once

struct sqlite3_context;
struct sqlite3_value;

void SxRankFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void Bm25RankFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv);
void Bm25DocsizeRankFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv);
