// Term matches of a long text found chunk by chunk, so the memory of the search
// stays bounded whatever the text's length: the full-text engine holds a text's
// every token position, its UTF-16 copy and a per-unit offset table while it
// indexes one row (about five times the text's UTF-8), which for a 50 MB text was
// over 300 MB. Each chunk goes into a private in-memory full-text table of its own
// (several chunks at a time, on OpenMP threads).
//
// Only an expression that is a conjunction of plain leaves (terms, prefix terms and
// quoted phrases, apart by spaces: what a word-prefix or phrase pattern translates
// to) is searched this way; it matches the whole text when every leaf occurs
// somewhere, and its matches are then every occurrence of every leaf, as the
// engine's offsets() of the whole text give them. Chunks start at a space, tab or
// line break (no token spans one) and reach kChunkOverlap characters into the next
// chunk, so a phrase that starts near a chunk's end is seen whole; the matches of
// all chunks are joined by their byte offsets in the whole text's UTF-8.
// One difference from a single table: the tokenizer's bound on distinct terms
// (TermBudget.h) counts per chunk, so a text of more than 300,000 distinct terms
// gets the matches of words that a single table would have skipped.
// Re-entrant, any thread.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Characters a chunk holds before its overlap (about 1 MiB of UTF-8 for Latin text:
// a few MB of memory per chunk searched at once).
inline constexpr int kTermChunkChars = 1 << 20;
// Characters a chunk reaches into the next one: longer than any phrase occurrence
// short of one with 64 Ki characters of non-word text between its words.
inline constexpr int kChunkOverlap = 1 << 16;

// The leaves of expression when it is a conjunction of plain leaves; false for any
// operator (AND, OR, NOT, NEAR), parenthesis, column filter or glued phrase.
bool SplitPlainLeaves(const QString& expression, QStringList& leaves);

// termOffsets (byte offset in text's UTF-8 -> byte length) of the conjunction of
// leaves in text, searched in chunks of about chunkChars characters; empty when a
// leaf occurs nowhere. A chunk the engine fails on adds nothing.
void FindChunkedTermOffsets(const QString& text, const QStringList& leaves, int chunkChars,
                            QMap<int, int>& termOffsets);
