// regexp(pattern, text) for every connection: SQLite's "text REGEXP pattern".
// Like the ICU extension it stands in for, the whole text must match the pattern
// (Perl-compatible syntax with Unicode classes, case-sensitive); a NULL argument
// gives NULL and an invalid pattern is an SQL error. Compiled patterns are kept
// per statement and in a small process-wide cache shared by all threads.
#pragma once

struct sqlite3;

// Registers regexp on db; returns SQLITE_OK or the registration's error code.
int RegisterRegexpFunction(sqlite3* db);
