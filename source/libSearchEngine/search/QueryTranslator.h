// Turns a typed search pattern into an SQLite full-text (FTS4, enhanced query syntax)
// MATCH expression. Search types: 0 word prefix, 1 phrase, 2 operator syntax, 4 regular
// expression (returned unchanged); any other value reads as a phrase.
//
// Operator syntax (type 2): "&" and, "|" or, "!" not, "+N" near within N terms,
// parentheses, quoted phrases; the last word before an operator and the last word of
// the pattern become prefix terms. The upper-case FTS keywords a user types as whole
// words ("OR", "AND", "NOT", "NEAR") are lowered into plain words first, so only the
// operators made here are operators; the "sxm" tokenizer folds case, so the lowered
// words still find every letter case.
//
// Quote marks are dropped from the pattern (double quotes, and apostrophes except one
// between two letters or digits: "don't" and "O'Brien" are single terms of the index).
//
// An empty result means the pattern has no valid expression (the search finds nothing).
// The result is full-text syntax, not SQL: bind it (MATCH ?) or put it into a statement
// through SqlQuote (search/SqlLiteral.h).
//
// Re-entrant, any thread. The text classes and filter clauses the translation works
// with are declared beside it and included here for its callers.
#pragma once

#include <QChar>
#include <QString>

#include "search/FilterClauses.h"
#include "search/TextClassifiers.h"

// The MATCH expression of pattern for searchType; with removeStopWords the words of a
// word-prefix pattern lose their stop words (see SplitWords).
QString TranslatePattern(const QString& pattern, int searchType, bool removeStopWords);

// The MATCH expression of an operator-syntax pattern; empty when it is rejected.
QString TranslateAdvancedPattern(const QString& pattern);

// First pass of the operator syntax: operators normalised, prefix stars and implicit
// ANDs placed, a leading NOT moved to the end; empty when the pattern is rejected (odd
// number of quotes or parentheses, nothing left).
QString NormalizeAdvancedPattern(const QString& pattern);

// The MATCH text of one operator character ("&" -> " AND ", "|" -> " OR ",
// "!" -> " NOT ", "+" -> " NEAR/", "(" -> " (", ")" -> ") ", '"' itself, else " ").
QString OperatorToMatch(QChar op);
