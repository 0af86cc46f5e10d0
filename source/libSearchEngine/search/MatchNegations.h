// Last pass of the operator syntax: puts the negations of a full-text expression
// where SQLite's full-text engine accepts them, keeping what the user typed.
//
// The engine's NOT is binary ("a NOT b": a without b) and cannot begin an
// expression or a group, nor follow AND, OR or NEAR. The user's "!" binds to the
// term, phrase or group that follows it. So within each group (and the whole
// expression), the negated clauses move behind the positive ones, each as
// " NOT <clause>": "NOT (juice*) AND orange*" becomes "orange* NOT (juice*)".
// A group holding only negations gives them to its enclosing group ("(NOT a) b" is
// "b NOT a"); so does a branch of an OR that holds only negations, which then
// subtracts from the whole OR ("a OR NOT b" is "a NOT b": the engine has no
// "everything but b" to add). Where the positive part is an OR of several
// branches it is bracketed, since NOT binds tighter than OR.
//
// Precedence read as the engine reads it: NEAR, then NOT, then AND (written or
// implied by juxtaposition), then OR. Text that needs no move comes back as it
// was, spacing included (a phrase directly followed by a term stays so).
//
// The result is empty when the expression has no valid form: no positive term
// to subtract from (in the whole, or inside a negated group), an operator
// without its operand, unbalanced parentheses or quotes, or NEAR beside anything
// but a term, a phrase or a bracketed single term.
//
// Input: what the operator translation makes (single spaces, upper-case
// operators only from the translation, balanced quotes). Re-entrant, any thread.
#pragma once

#include <QString>

QString PlaceNegations(const QString& expression);
