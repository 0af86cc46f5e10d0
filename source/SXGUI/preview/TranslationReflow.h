// The whitespace reflow of a selection sent for translation: text taken from
// paged or column layouts loses the form feeds, tab runs, trailing blanks and
// table bars that would otherwise reach the translator, and is cut to the length
// a translation request takes. Pure function, any thread.
#pragma once

#include <QString>

// Characters a translation request carries at most.
inline constexpr int kTranslateLimit = 2000;

// In order: paragraph and line separators (U+2029, U+2028, as a text cursor
// gives line ends) become "\n"; each run of form feeds becomes a blank line
// ("\n\n"); a run of tabs becomes one tab; blanks, tabs and "|" before a line end
// go; three or more line feeds become two. Then trimmed and cut to
// kTranslateLimit characters (never inside a surrogate pair).
QString ReflowForTranslation(const QString& selected);
