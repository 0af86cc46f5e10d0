// Hit ranges of a query in a text; see the header.
#include "search/HitOffsets.h"

#include <QByteArray>
#include <algorithm>
#include <memory>
#include <vector>

#include "log/Logger.h"
#include "search/ChunkedTermOffsets.h"
#include "search/IndexExceptionText.h"
#include "search/PatternHelper.h"
#include "search/QueryTranslator.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"

namespace {

// The private full-text table that holds one text for the term search.
const char kSqlCreateHitText[] = "CREATE VIRTUAL TABLE HitText USING fts4(content, tokenize=sxm)";
// param: the text (UTF-8)
const char kSqlInsertHitText[] = "INSERT INTO HitText(docid, content) VALUES(1, ?1)";
// param: the full-text expression; 0: offsets() of the text's row
const char kSqlHitTextOffsets[] = "SELECT offsets(HitText) FROM HitText WHERE HitText MATCH ?1";
// param: the full-text expression; a row when the text matches it
const char kSqlHitTextMatches[] = "SELECT 1 FROM HitText WHERE HitText MATCH ?1";
// params: file id, full-text expression; 0: offsets() of the document's row
const char kSqlStoredOffsets[] =
    "SELECT offsets(FileText) FROM FileText WHERE docid = ?1 AND FileText MATCH ?2";
// An in-memory database leaves no file behind.
const char kMemoryDatabase[] = ":memory:";

// The expression of pattern for marking hits (stop words removed); false, with the
// syntax error logged, when the pattern has none.
bool TranslateForHits(const QString& pattern, int searchType, QString& expression) {
    expression = CPatternHelper::Instance()->Translate(pattern, searchType, true);
    if (!IsPatternSyntaxError(expression, searchType)) {
        return true;
    }
    SX_LOG(PatternSyntaxErrorText(pattern));
    return false;
}

// UTF-8 bytes and UTF-16 units of the character at pos. A lone surrogate is
// written as one "?", as QString::toUtf8 writes it.
int Utf8Length(const QString& text, int pos, int& units) {
    const ushort c = text.at(pos).unicode();
    units = 1;
    if (c < 0x80) {
        return 1;
    }
    if (c < 0x800) {
        return 2;
    }
    if (!QChar::isSurrogate(c)) {
        return 3;
    }
    // Only a complete pair counts as one character of 2 units and 4 bytes, as for U+1F600. The
    // size test keeps a high surrogate at the text's end from reading past it.
    if (QChar::isHighSurrogate(c) && pos + 1 < text.size() && text.at(pos + 1).isLowSurrogate()) {
        units = 2;
        return 4;
    }
    return 1;
}

// Runs findTerms, then merges what it found into hits.
bool MarkHits(QMap<int, int>& hits, const QString& text,
              const std::function<void(QMap<int, int>&)>& findTerms) {
    QMap<int, int> termOffsets;
    findTerms(termOffsets);
    if (!termOffsets.isEmpty()) {
        MergeHitRanges(hits, termOffsets, text);
    }
    return !hits.isEmpty();
}

}  // namespace

// Needs bytes in ascending order, because the text is walked forward once. For "aé b" (5 bytes, 4
// units) the offsets 0, 1, 2, 3, 5, 9 give 0, 1, 1, 2, 4, -1: offset 2 lies inside "é", 5 is the
// text's end and 9 is beyond it.
std::vector<int> MapByteOffsets(const QString& text, const std::vector<int>& bytes) {
    std::vector<int> chars(bytes.size(), -1);
    const int n = text.size();
    int byte = 0;
    int pos = 0;
    size_t i = 0;
    while (i < bytes.size() && pos < n) {
        int units = 1;
        const int length = Utf8Length(text, pos, units);
        // A character is passed only when it ends at or before the wanted byte, so several offsets
        // inside one character all get its position.
        if (byte + length <= bytes[i]) {
            byte += length;
            pos += units;
            continue;
        }
        chars[i++] = pos;  // bytes[i] lies within the character at pos
    }
    // Offsets are left here only when the text is used up: the exact total maps to the end, larger
    // ones to -1.
    for (; i < bytes.size(); ++i) {
        chars[i] = bytes[i] == byte ? n : -1;
    }
    return chars;
}

// offsets() writes four numbers per match: column, term, byte offset and byte length. The last two
// are kept, so "0 0 6 5 0 1 12 3" gives 6 -> 5 and 12 -> 3. Empty text has too few parts and adds
// nothing.
void ParseTermOffsets(const QByteArray& offsets, QMap<int, int>& termOffsets) {
    const QList<QByteArray> parts = offsets.split(' ');
    for (int i = 0; i + 3 < parts.size(); i += 4) {
        bool offsetOk = false;
        bool lengthOk = false;
        const int offset = parts.at(i + 2).toInt(&offsetOk);
        const int length = parts.at(i + 3).toInt(&lengthOk);
        // A malformed group ends the parsing, and the matches read before it are kept.
        if (!offsetOk || !lengthOk || offset < 0 || length < 0) {
            return;
        }
        // Two query terms matching at the same offset leave one entry, with the length read last.
        termOffsets[offset] = length;
    }
}

// Must run before QueryHitTextOffsets or HitTextMatches on the same connection, since the table
// exists only in that connection's memory. It holds a single row, so either query yields at most
// one.
void OpenHitTextTable(CIdxSQLite3DB& db, const QString& text) {
    db.OpenAndConfigure(kMemoryDatabase, false, false);
    db.ExecSql(kSqlCreateHitText);
    CIdxSQLite3Statement insert = db.PrepareStatement(kSqlInsertHitText);
    insert.Bind(1, text);
    insert.ExecSql();
}

void QueryHitTextOffsets(CIdxSQLite3DB& db, const QString& expression,
                         QMap<int, int>& termOffsets) {
    CIdxSQLite3Statement offsets = db.PrepareStatement(kSqlHitTextOffsets);
    offsets.Bind(1, expression);
    CIdxSQLite3Query row = offsets.Query();
    if (!row.IsDone()) {
        ParseTermOffsets(QByteArray(row.TextValue(0, "")), termOffsets);
    }
}

// Exceptions pass through to the caller; the chunk search relies on this to discard a whole chunk
// when a leaf is rejected.
bool HitTextMatches(CIdxSQLite3DB& db, const QString& expression) {
    CIdxSQLite3Statement matches = db.PrepareStatement(kSqlHitTextMatches);
    matches.Bind(1, expression);
    return !matches.Query().IsDone();
}

void FindTermOffsets(const QString& text, const QString& expression, QMap<int, int>& termOffsets) {
    try {
        CIdxSQLite3DB db;
        OpenHitTextTable(db, text);
        QueryHitTextOffsets(db, expression, termOffsets);
    } catch (const CIdxSQLite3Exception&) {
        // An expression the full-text engine rejects simply has no hits.
    }
}

void FindStoredTermOffsets(CIdxSQLite3DB& db, qint64 fileId, const QString& expression,
                           QMap<int, int>& termOffsets) {
    // The file id narrows the search to one document, and no row comes back when its indexed text
    // does not match the expression.
    CIdxSQLite3Statement offsets = db.PrepareStatement(kSqlStoredOffsets);
    offsets.Bind(1, fileId);
    offsets.Bind(2, expression);
    CIdxSQLite3Query row = offsets.Query();
    if (!row.IsDone()) {
        ParseTermOffsets(QByteArray(row.TextValue(0, "")), termOffsets);
    }
}

// Turns byte matches into ranges of UTF-16 units, joining neighbours. In "foo bar" the matches 0
// -> 3 and 4 -> 3 first give hits[0] = 3 << 16 | 1; if the gap of 1 is below kHitJoinGap, the
// second match rewrites it as 7 << 16 | 2.
void MergeHitRanges(QMap<int, int>& hits, const QMap<int, int>& termOffsets, const QString& text) {
    // Every start and end byte offset, mapped in one walk (the matches come sorted).
    std::vector<int> bytes;
    bytes.reserve(static_cast<size_t>(termOffsets.size()) * 2);
    for (auto it = termOffsets.constBegin(); it != termOffsets.constEnd(); ++it) {
        bytes.push_back(it.key());
        bytes.push_back(it.key() + it.value());
    }
    std::sort(bytes.begin(), bytes.end());
    // Adjacent matches share a boundary, so duplicates are dropped after sorting.
    bytes.erase(std::unique(bytes.begin(), bytes.end()), bytes.end());
    const std::vector<int> chars = MapByteOffsets(text, bytes);
    // The binary search finds an exact entry, as each offset asked for was put into bytes above.
    const auto charOf = [&](int byte) {
        return chars[size_t(std::lower_bound(bytes.cbegin(), bytes.cend(), byte) - bytes.cbegin())];
    };
    int prevEnd = 0;
    int rangeStart = 0;
    int count = 0;
    QString firstText;
    for (auto it = termOffsets.constBegin(); it != termOffsets.constEnd(); ++it) {
        const int start = it.key() < 0 ? -1 : charOf(it.key());
        if (start < 0 || start >= text.size()) {
            continue;
        }
        const int mappedEnd = charOf(it.key() + it.value());
        // A match whose end lies beyond the text's bytes is cut at the text's end.
        const int end = mappedEnd < 0 ? int(text.size()) : mappedEnd;
        int len = end - start;
        const bool adjacent = start == prevEnd;
        const bool spaced = start > prevEnd && start - prevEnd < kHitJoinGap &&
                            text.mid(prevEnd, start - prevEnd).simplified().isEmpty();
        // Without the prevEnd > 0 test, a first match at position 0 would count as adjacent to a
        // range that does not exist, and its count would stay 0 because any text ends with the
        // empty firstText.
        if (prevEnd > 0 && (adjacent || spaced)) {
            // From here len measures the whole joined range instead of this match alone.
            len = start + len - rangeStart;
            // A repeat of the range's first match does not raise the count: "foo foo" becomes one
            // range of length 7 with count 1.
            if (!text.mid(rangeStart, len).simplified().endsWith(firstText)) {
                ++count;
            }
        } else {
            firstText = text.mid(start, len).simplified();
            rangeStart = start;
            count = 1;
        }
        // While a range grows its key stays the same, so each joined match overwrites the previous
        // entry. The length goes above bit 16 and the count into the low 16 bits; readers get the
        // length back with >> 16.
        hits[rangeStart] = qMin(len, kMaxHitLength) << 16 | (count & 0xFFFF);
        // Uses the uncapped length, so joining goes on correctly after the stored length has
        // reached kMaxHitLength.
        prevEnd = rangeStart + len;
    }
}

bool GetHitOffsets(QMap<int, int>& hits, const QString& text, const QString& pattern,
                   int searchType) {
    hits.clear();
    if (text.isEmpty()) {
        return false;
    }
    QString expression;
    if (!TranslateForHits(pattern, searchType, expression)) {
        return false;
    }
    return MarkHits(hits, text, [&](QMap<int, int>& termOffsets) {
        QStringList leaves;
        // The size is tested first, so shorter texts skip the split. A long text whose expression
        // has operators or parentheses is still searched in one table, because chunks can be
        // judged separately only for a plain conjunction.
        if (text.size() > kTermChunkChars && SplitPlainLeaves(expression, leaves)) {
            FindChunkedTermOffsets(text, leaves, kTermChunkChars, termOffsets);
        } else {
            FindTermOffsets(text, expression, termOffsets);
        }
    });
}

bool GetStoredHitOffsets(QMap<int, int>& hits, const qint64& fileId, const QString& pattern,
                         int searchType, const QString& text,
                         const IndexConnectionFactory& openConnection, const QString& indexFile) {
    hits.clear();
    if (text.isEmpty()) {
        return false;
    }
    QString expression;
    if (!TranslateForHits(pattern, searchType, expression)) {
        return false;
    }
    return MarkHits(hits, text, [&](QMap<int, int>& termOffsets) {
        // The connection is opened only after the pattern has translated, and it belongs to this
        // call. A null one leaves no matches, so the result is false.
        std::unique_ptr<CIdxSQLite3DB> db(openConnection());
        if (!db) {
            return;
        }
        try {
            FindStoredTermOffsets(*db, fileId, expression, termOffsets);
            // Closing inside the try lets a failure to close be logged as well; matches already
            // found are still merged.
            db->Close();
        } catch (const CIdxSQLite3Exception& e) {
            SX_LOG(IndexExceptionText(indexFile, e));
        }
    });
}
