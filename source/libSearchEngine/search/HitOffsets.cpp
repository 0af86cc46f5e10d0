// Hit ranges of a query in a text; see the header.
#include "search/HitOffsets.h"

#include <QByteArray>
#include <QRunnable>
#include <QThreadPool>
#include <memory>
#include <vector>

#include "log/Logger.h"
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

// Start positions of the blocks of text, never between the halves of a surrogate pair.
std::vector<int> BlockStarts(const QString& text) {
    std::vector<int> starts;
    for (int start = 0; start < text.size();) {
        starts.push_back(start);
        int end = qMin(start + kOffsetBlockSize, text.size());
        if (end < text.size() && text.at(end - 1).isHighSurrogate() && end - 1 > start) {
            --end;
        }
        start = end;
    }
    return starts;
}

// byteToChar entries of one block whose first character is at position p.
std::vector<int> MapBlock(const QString& block, int p) {
    const QByteArray utf8 = block.toUtf8();
    std::vector<int> map;
    map.reserve(static_cast<size_t>(utf8.size()));
    int next = p;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) {
            // A lead byte starts the next character; four-byte ones lie outside
            // the Basic Multilingual Plane and take two UTF-16 units.
            p = next;
            next = p + (byte >= 0xF0 ? 2 : 1);
        }
        map.push_back(p);
    }
    return map;
}

// The position right after the last character of a text that byteToChar maps.
int EndOfLastCharacter(const QString& text, const QList<int>& byteToChar) {
    int end = byteToChar.last() + 1;
    if (end < text.size() && text.at(end).isLowSurrogate()) {
        ++end;
    }
    return end;
}

// Runs the byte map and findTerms side by side on a pool of the call's own, waits
// for both, then merges what was found into hits.
bool MarkHits(QMap<int, int>& hits, const QString& text,
              const std::function<void(QMap<int, int>&)>& findTerms) {
    QList<int> byteToChar;
    QMap<int, int> termOffsets;
    {
        QThreadPool pool;
        pool.start(QRunnable::create([&] { BuildByteToChar(text, byteToChar); }));
        pool.start(QRunnable::create([&] { findTerms(termOffsets); }));
        pool.waitForDone();
    }
    if (!termOffsets.isEmpty()) {
        MergeHitRanges(hits, termOffsets, text, byteToChar);
    }
    return !hits.isEmpty();
}

}  // namespace

void BuildByteToChar(const QString& text, QList<int>& byteToChar) {
    byteToChar.clear();
    const std::vector<int> starts = BlockStarts(text);
    const int count = static_cast<int>(starts.size());
    std::vector<std::vector<int>> blocks(starts.size());
#pragma omp parallel for schedule(static)
    for (int b = 0; b < count; ++b) {
        const int end = b + 1 < count ? starts[b + 1] : text.size();
        blocks[b] = MapBlock(text.mid(starts[b], end - starts[b]), starts[b]);
    }
    size_t total = 0;
    for (const auto& block : blocks) {
        total += block.size();
    }
    byteToChar.reserve(static_cast<int>(total));
    for (const auto& block : blocks) {
        for (const int p : block) {
            byteToChar.append(p);
        }
    }
}

void ParseTermOffsets(const QByteArray& offsets, QMap<int, int>& termOffsets) {
    const QList<QByteArray> parts = offsets.split(' ');
    for (int i = 0; i + 3 < parts.size(); i += 4) {
        bool offsetOk = false;
        bool lengthOk = false;
        const int offset = parts.at(i + 2).toInt(&offsetOk);
        const int length = parts.at(i + 3).toInt(&lengthOk);
        if (!offsetOk || !lengthOk || offset < 0 || length < 0) {
            return;
        }
        termOffsets[offset] = length;
    }
}

void FindTermOffsets(const QString& text, const QString& expression, QMap<int, int>& termOffsets) {
    try {
        CIdxSQLite3DB db;
        db.OpenAndConfigure(kMemoryDatabase, false, false);
        db.ExecSql(kSqlCreateHitText);
        CIdxSQLite3Statement insert = db.PrepareStatement(kSqlInsertHitText);
        insert.Bind(1, text);
        insert.ExecSql();
        CIdxSQLite3Statement offsets = db.PrepareStatement(kSqlHitTextOffsets);
        offsets.Bind(1, expression);
        CIdxSQLite3Query row = offsets.Query();
        if (!row.IsDone()) {
            ParseTermOffsets(QByteArray(row.TextValue(0, "")), termOffsets);
        }
    } catch (const CIdxSQLite3Exception&) {
        // An expression the full-text engine rejects simply has no hits.
    }
}

void FindStoredTermOffsets(CIdxSQLite3DB& db, qint64 fileId, const QString& expression,
                           QMap<int, int>& termOffsets) {
    CIdxSQLite3Statement offsets = db.PrepareStatement(kSqlStoredOffsets);
    offsets.Bind(1, fileId);
    offsets.Bind(2, expression);
    CIdxSQLite3Query row = offsets.Query();
    if (!row.IsDone()) {
        ParseTermOffsets(QByteArray(row.TextValue(0, "")), termOffsets);
    }
}

void MergeHitRanges(QMap<int, int>& hits, const QMap<int, int>& termOffsets, const QString& text,
                    const QList<int>& byteToChar) {
    const int n = byteToChar.size();
    int prevEnd = 0;
    int rangeStart = 0;
    int count = 0;
    QString firstText;
    for (auto it = termOffsets.constBegin(); it != termOffsets.constEnd(); ++it) {
        const int b = it.key();
        if (b < 0 || b >= n) {
            continue;
        }
        const int start = byteToChar.at(b);
        const int end = b + it.value() < n ? byteToChar.at(b + it.value())
                                           : EndOfLastCharacter(text, byteToChar);
        int len = end - start;
        const bool adjacent = start == prevEnd;
        const bool spaced = start > prevEnd && start - prevEnd < kHitJoinGap &&
                            text.mid(prevEnd, start - prevEnd).simplified().isEmpty();
        if (prevEnd > 0 && (adjacent || spaced)) {
            len = start + len - rangeStart;
            if (!text.mid(rangeStart, len).simplified().endsWith(firstText)) {
                ++count;
            }
        } else {
            firstText = text.mid(start, len).simplified();
            rangeStart = start;
            count = 1;
        }
        hits[rangeStart] = qMin(len, kMaxHitLength) << 16 | (count & 0xFFFF);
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
        FindTermOffsets(text, expression, termOffsets);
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
        std::unique_ptr<CIdxSQLite3DB> db(openConnection());
        if (!db) {
            return;
        }
        try {
            FindStoredTermOffsets(*db, fileId, expression, termOffsets);
            db->Close();
        } catch (const CIdxSQLite3Exception& e) {
            SX_LOG(IndexExceptionText(indexFile, e));
        }
    });
}
