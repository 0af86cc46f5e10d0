// Marks the hits of a query in a text: SQLite's full-text engine finds the term
// matches (same tokenizer and query translation as a search) as UTF-8 byte
// offsets, and these functions turn them into ranges of UTF-16 positions.
//
// Hit ranges (QMap<int, int>): key = UTF-16 position of a range's first
// character, ascending; value = length in UTF-16 units << 16 | number of terms
// the range joined. The length is clamped to kMaxHitLength so it never runs into
// the sign bit; callers (fragments, the preview) read value >> 16 and value & 0xFFFF.
//
// termOffsets: byte offset of a match in the text's UTF-8 -> its length in bytes
// (SQLite's offsets() groups of column, term, offset, length). The matches' byte
// offsets are turned into positions in one forward walk over the text, so the
// cost grows with the text but the memory only with the matches.
//
// A pattern with a syntax error (QueryTranslator.h) gives no hits, runs no
// statement and is logged once per call.
//
// Two variants: GetHitOffsets puts the text into a private in-memory full-text
// table (a text over kTermChunkChars searched for plain words or phrases: a table
// per chunk, ChunkedTermOffsets.h); GetStoredHitOffsets takes the matches from the document's own
// row of an index (its text must be the stored content, first line included). Re-entrant, any
// thread.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <vector>

class CIdxSQLite3DB;

// Largest range length that fits the upper 16 bits without turning negative.
inline constexpr int kMaxHitLength = 32767;
// Matches separated by white space only, and by fewer characters than this, join.
inline constexpr int kHitJoinGap = 32;

// For each byte offset of bytes (ascending) in text's UTF-8: the UTF-16 position of
// the character holding that byte; text.size() for the offset right after the
// last byte, -1 beyond it. A lone surrogate counts as one byte, as toUtf8 writes it.
std::vector<int> MapByteOffsets(const QString& text, const std::vector<int>& bytes);

// Appends the groups of an offsets() text to termOffsets (a later group with the
// same offset replaces an earlier one). Malformed numbers end the parse.
void ParseTermOffsets(const QByteArray& offsets, QMap<int, int>& termOffsets);

// termOffsets of expression in text, through an in-memory full-text table (no
// file is left behind). A failure (an expression the engine rejects) leaves what
// was found so far.
void FindTermOffsets(const QString& text, const QString& expression, QMap<int, int>& termOffsets);

// The private full-text table of FindTermOffsets on db (a new connection): an
// in-memory database whose table HitText holds text as its one row.
void OpenHitTextTable(CIdxSQLite3DB& db, const QString& text);
// termOffsets of expression in the text of a table OpenHitTextTable made.
void QueryHitTextOffsets(CIdxSQLite3DB& db, const QString& expression, QMap<int, int>& termOffsets);
// Whether that text matches expression.
bool HitTextMatches(CIdxSQLite3DB& db, const QString& expression);
// Those three throw CIdxSQLite3Exception.

// termOffsets of expression in the stored document fileId, on db (a read-only
// index connection). Throws CIdxSQLite3Exception.
void FindStoredTermOffsets(CIdxSQLite3DB& db, qint64 fileId, const QString& expression,
                           QMap<int, int>& termOffsets);

// Merges term matches into hit ranges: adjacent matches, or matches apart by
// white space only (fewer than kHitJoinGap characters), form one range whose
// count grows with each term that is not a repetition of the range's first.
// Matches that start beyond the text (a text that differs from the searched one)
// are skipped.
void MergeHitRanges(QMap<int, int>& hits, const QMap<int, int>& termOffsets, const QString& text);

// Hit ranges of pattern (translated with stop words removed) in any text; true
// when there is at least one. An empty text gives false at once.
bool GetHitOffsets(QMap<int, int>& hits, const QString& text, const QString& pattern,
                   int searchType);

// Opens a read-only connection of the caller's volume for one worker (the caller
// of the factory owns it), or null when none can be had.
using IndexConnectionFactory = std::function<CIdxSQLite3DB*()>;

// The same for document fileId of an index: text must be its stored content,
// first line included. A database failure is logged with indexFile and gives no
// offsets. An empty text gives false at once.
bool GetStoredHitOffsets(QMap<int, int>& hits, const qint64& fileId, const QString& pattern,
                         int searchType, const QString& text,
                         const IndexConnectionFactory& openConnection, const QString& indexFile);
