// Term matches of a long text, chunk by chunk; see the header.
#include "search/ChunkedTermOffsets.h"

#include <QByteArray>
#include <QStringView>
#include <vector>

#include "search/HitOffsets.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"

namespace {

const QChar kQuote = QLatin1Char('"');

// The characters a chunk may start at: no token of the tokenizer spans them.
bool IsBreak(QChar c) {
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r';
}

// The first break at or after from, or the text's end.
int NextBreak(const QString& text, int from) {
    const int n = text.size();
    while (from < n && !IsBreak(text.at(from))) {
        ++from;
    }
    return from;
}

bool IsOperator(const QString& word) {
    return word == QLatin1String("AND") || word == QLatin1String("OR") ||
           word == QLatin1String("NOT") || word.startsWith(QLatin1String("NEAR"));
}

// A bare leaf: a term or prefix term with nothing the engine reads as syntax.
bool IsPlainWord(const QString& word) {
    if (word == QLatin1String("*") || word.startsWith(QLatin1Char('-')) || IsOperator(word)) {
        return false;
    }
    for (const QChar c : word) {
        if (c == kQuote || c == QLatin1Char('(') || c == QLatin1Char(')') ||
            c == QLatin1Char(':')) {
            return false;
        }
    }
    return true;
}

// A chunk: it owns [start, end) and is searched over [start, reach).
struct Chunk {
    int start = 0;
    int end = 0;
    int reach = 0;
};

struct ChunkResult {
    QMap<int, int> offsets;  // relative to the chunk's first byte
    std::vector<bool> present;
    int ownBytes = 0;  // UTF-8 bytes of [start, end)
};

std::vector<Chunk> MakeChunks(const QString& text, int chunkChars) {
    const int n = text.size();
    const int overlap = qMin(kChunkOverlap, qMax(1, chunkChars / 4));
    std::vector<Chunk> chunks;
    for (int start = 0; start < n;) {
        Chunk chunk;
        chunk.start = start;
        chunk.end = NextBreak(text, start + qMin(chunkChars, n - start));
        chunk.reach = NextBreak(text, qMin(n, chunk.end + overlap));
        chunks.push_back(chunk);
        start = chunk.end;
    }
    return chunks;
}

void SearchChunk(const QString& text, const Chunk& chunk, const QStringList& leaves,
                 const QString& anyLeaf, ChunkResult& result) {
    const QStringView all(text);
    result.ownBytes = all.mid(chunk.start, chunk.end - chunk.start).toUtf8().size();
    result.present.assign(size_t(leaves.size()), false);
    try {
        CIdxSQLite3DB db;
        OpenHitTextTable(db, text.mid(chunk.start, chunk.reach - chunk.start));
        for (int i = 0; i < leaves.size(); ++i) {
            result.present[size_t(i)] = HitTextMatches(db, leaves.at(i));
        }
        QueryHitTextOffsets(db, anyLeaf, result.offsets);
    } catch (const CIdxSQLite3Exception&) {
        result.offsets.clear();  // an expression the engine rejects finds nothing
        result.present.assign(size_t(leaves.size()), false);
    }
}

}  // namespace

bool SplitPlainLeaves(const QString& expression, QStringList& leaves) {
    leaves.clear();
    const int n = expression.size();
    for (int i = 0; i < n;) {
        if (IsBreak(expression.at(i))) {
            ++i;
            continue;
        }
        int end = i + 1;
        if (expression.at(i) == kQuote) {
            end = expression.indexOf(kQuote, i + 1);
            if (end < 0 || (end + 1 < n && !IsBreak(expression.at(end + 1)))) {
                return false;  // unbalanced, or glued to what follows
            }
            ++end;
        } else {
            end = NextBreak(expression, i);
            if (!IsPlainWord(expression.mid(i, end - i))) {
                return false;
            }
        }
        leaves << expression.mid(i, end - i);
        i = end;
    }
    return !leaves.isEmpty();
}

void FindChunkedTermOffsets(const QString& text, const QStringList& leaves, int chunkChars,
                            QMap<int, int>& termOffsets) {
    const std::vector<Chunk> chunks = MakeChunks(text, chunkChars);
    const QString anyLeaf = leaves.join(QLatin1String(" OR "));
    std::vector<ChunkResult> results(chunks.size());
    const int count = int(chunks.size());
#pragma omp parallel for schedule(dynamic, 1)
    for (int i = 0; i < count; ++i) {
        SearchChunk(text, chunks[size_t(i)], leaves, anyLeaf, results[size_t(i)]);
    }
    std::vector<bool> present(size_t(leaves.size()), false);
    for (const ChunkResult& result : results) {
        for (size_t i = 0; i < present.size(); ++i) {
            present[i] = present[i] || result.present[i];
        }
    }
    for (const bool leafPresent : present) {
        if (!leafPresent) {
            return;  // the conjunction does not match the text
        }
    }
    int base = 0;
    for (const ChunkResult& result : results) {
        for (auto it = result.offsets.cbegin(); it != result.offsets.cend(); ++it) {
            termOffsets[base + it.key()] = it.value();
        }
        base += result.ownBytes;
    }
}
