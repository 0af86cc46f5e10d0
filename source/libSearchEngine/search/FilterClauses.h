// SQL conditions for the folder, name and extension filters of a search, over the
// index tables (FileStat.path, FileExt.ext; see store/IndexSchema.h). A filter is a
// ";"-separated list; "*" or "*.*" (or nothing left after trimming) selects everything.
//
// Every value typed by a user or given by a caller reaches the SQL only as data: the
// folder and name conditions carry it in single-quoted literals (apostrophes doubled,
// LIKE wildcards escaped), and the extension list text is meant to be bound as a
// parameter or put into a statement through SqlQuote (search/SqlLiteral.h).
//
//   folder, an existing folder D (absolute):  path = 'D' OR path below 'D/', on whole
//       path components, selected as the byte range ['D/', 'D0') like the index's own
//       prefix queries ("/dev" never covers "/devel");
//   folder, anything else T:                  path LIKE '%T' ESCAPE '\' (paths ending in T);
//   name N:   regexp('(?is).*/[^/]*<N escaped>[^/]*', path), the file name (the last path
//             component) holds N, in any letter case; regexp is registered on every
//             index connection (store/RegexpFunction.h);
//   extension list text: the lower-case extensions as JSON strings joined by
//       kExtListSeparator, e.g. "doc","pdf" (a '"' or '\' inside an extension is
//       escaped JSON-wise, so it can never end a string). A statement keeps the listed
//       extensions with
//           FileExt.ext IN (SELECT value FROM json_each('[' || <list> || ']'))
//       where <list> is a bound parameter or SqlQuote(list).
//
// The statements take the conditions as they are (they refer to the unqualified column
// "path", so a statement joins only one table that has a column of that name).
// Pure functions, any thread (a folder filter looks at the file system).
#pragma once

#include <QString>

// Text between two extensions of the list text (closing quote, comma, opening quote).
inline constexpr const char kExtListSeparator[] = "\",\"";

// "1" for no restriction, else " (c1 OR c2 ...) " over the folders of filter.
QString BuildFolderFilter(const QString& filter);
// "1" for no restriction, else " (c1 OR c2 ...) " over the names of filter.
QString BuildNameFilter(const QString& filter);
// "*" for no restriction, else the extension list text (see above).
QString BuildExtFilter(const QString& filter);

// condition is "1" or "*", what the builders return for no restriction.
bool IsMatchAllClause(const QString& condition);
