// Turns a typed search pattern into an SQLite full-text (FTS4, enhanced query syntax)
// MATCH expression. Search types: 0 word prefix, 1 phrase, 2 operator syntax, 4 regular
// expression (returned unchanged); any other value reads as a phrase.
//
// Every pattern but a phrase (type 1) and a regular expression is trimmed first.
//
// Word prefix (type 0): the words as typed, the last one a prefix term. Stars,
// parentheses, double quotes and hyphens not between two letters or digits go; a
// hyphen between two ("e-mail") stays as the one-character phrase "-", as in the
// operator syntax, since the index holds it as a term between the two words.
//
// Operator syntax (type 2): "&" and, "|" or, "!" not, "+N" near within N terms,
// parentheses, quoted phrases; the last word before an operator and the last word of
// the pattern become prefix terms. "!" negates the term, phrase or group after it;
// negated clauses are placed behind the positive ones (MatchNegations.h), so
// "!(juice) orange" is "orange* NOT (juice*)". A pattern with no positive term
// ("!orange") or that is unbalanced has no expression. The upper-case FTS keywords a user types as
// whole words ("OR", "AND", "NOT", "NEAR") are lowered into plain words first, so only the
// operators made here are operators; the "sxm" tokenizer folds case, so the lowered
// words still find every letter case.
//
// Quote marks are dropped from the pattern (double quotes, and apostrophes except one
// between two letters or digits: "don't" and "O'Brien" are single terms of the index).
//
// An empty result means the pattern has no valid expression: a syntax error, which
// the callers report as such (IsPatternSyntaxError), never as "no hits".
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

// Characters of a pattern that a syntax-error log line shows at most.
inline constexpr int kLoggedPatternLength = 40;

// The text that is translated, and that the pattern cache keys: the pattern
// trimmed, except for a phrase (type 1) and a regular expression (type 4).
QString PatternToTranslate(const QString& pattern, int searchType);

// The MATCH expression of pattern for searchType; with removeStopWords the words of a
// word-prefix pattern lose their stop words (see SplitWords).
QString TranslatePattern(const QString& pattern, int searchType, bool removeStopWords);

// Whether expression, translated for searchType, says the pattern has no valid
// expression (type 4 never has one).
bool IsPatternSyntaxError(const QString& expression, int searchType);

// The log line of a syntax error: at most kLoggedPatternLength characters of the
// pattern, on one line, and its length.
QString PatternSyntaxErrorText(const QString& pattern);

// The MATCH expression of an operator-syntax pattern; empty when it is rejected.
QString TranslateAdvancedPattern(const QString& pattern);

// First pass of the operator syntax: operators normalised, prefix stars and implicit
// ANDs placed; empty when the pattern is rejected (odd number of quotes or
// parentheses, nothing left). Negations are placed by TranslateAdvancedPattern.
QString NormalizeAdvancedPattern(const QString& pattern);

// The MATCH text of one operator character ("&" -> " AND ", "|" -> " OR ",
// "!" -> " NOT ", "+" -> " NEAR/", "(" -> " (", ")" -> ") ", '"' itself, else " ").
QString OperatorToMatch(QChar op);
