// ICU sentence and word boundaries over a QString, for the snippet cutters and the
// word-density counters. The iterator runs over the string's own UTF-16 units (no
// copy), with the default ICU locale, so positions are QString positions and a piece
// never splits a surrogate pair. Each thread keeps one iterator per kind; a nested walk
// on the same thread gets a fresh one. Re-entrant, any thread.
#pragma once

#include <QString>
#include <functional>
#include <vector>

enum class BreakKind { Sentence, Word };

// Every boundary of text in ascending order: 0 first, text.size() last ({0} for an
// empty text). Empty when ICU cannot open an iterator.
std::vector<int> BreakBoundaries(const QString& text, BreakKind kind);

// Calls visit(start, end) for every piece between two boundaries, in text order, until
// visit returns false. Returns false when ICU cannot open an iterator (nothing visited).
bool ForEachBreakPiece(const QString& text, BreakKind kind,
                       const std::function<bool(int start, int end)>& visit);
