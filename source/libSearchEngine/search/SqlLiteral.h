// Turns outside text (patterns, filter values, full-text expressions) into SQL string
// literals for the statement texts that must carry it in their text rather than as a
// bound parameter. A literal made here can never end early: apostrophes are doubled
// and NUL characters (which would cut the statement text short) are dropped.
// Pure functions, any thread.
#pragma once

#include <QString>

// The SQL string literal of value: an apostrophe, value with every apostrophe doubled
// and every U+0000 removed, an apostrophe.
QString SqlQuote(const QString& value);

// value with "\", "%" and "_" each preceded by "\", for a LIKE pattern used with
// ESCAPE '\' (so the user's characters match only themselves).
QString EscapeLike(const QString& value);
