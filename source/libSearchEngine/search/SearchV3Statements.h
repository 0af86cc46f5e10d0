// The statements of the programming interface's count and page requests, and the
// run of one such request on a connection of its own. The statement texts are
// constants joined by shape; every value is a bound parameter, numbered in this
// order (1-based, a parameter only when its filter is given):
//   count: [extension list], modification-time begin, end, [folder], expression
//   hits:  the same
//   page:  the same, then limit, offset
// Tables of store/IndexSchema.h. A document is selected when its FileText row
// matches the expression, it is present (not marked removed), its FileStat mtime
// lies in [begin, end], its path is the folder D or lies below it on whole path
// components (path = D or the byte range [D/, D0), as the search's folder filter
// does; never a LIKE pattern, so no character of D is a wildcard), and its FileExt
// suffix is in the extension list text of BuildExtFilter (FilterClauses.h).
//
// Page columns: 0 file id, 1 score (sxbm25 over the content), 2 mtime, 3 size,
// 4 path. Hits columns (every selected document, in no order): 0 file id, 1 score,
// 2 mtime. Orders: 1 mtime ascending, 2 mtime descending, 3 path ascending, 4 path
// descending, any other value the default, best score first; ties by file id, so
// pages of one query never overlap.
//
// Pure functions, any thread (the statement runs on the caller's connection).
#pragma once

#include <QString>
#include <QVariantList>

#include "store/IdxSQLite3Statement.h"

class CIdxSQLite3DB;
class CIdxSQLite3Exception;

struct SearchV3Request {
    QString pattern;  // operator syntax (search type 2)
    QString filterDir;
    QString filterExt;
    qint64 lastModifyBegin = 0;
    qint64 lastModifyEnd = 0;
};

// The folder a filter restricts to (clean, no trailing "/"), or empty for every
// folder: "*", "*.*", "/" and an empty text.
QString SearchV3Folder(const QString& filterDir);

// The statement text of the request's shape: count, or a page in that order.
QString SearchV3StatementText(const SearchV3Request& request, bool count, int order);

// The hits statement of the request, prepared on db with every value bound.
CIdxSQLite3Statement PrepareSearchV3Hits(CIdxSQLite3DB& db, const SearchV3Request& request);

// One page row: file id (unsigned decimal), mtime, size, path (empty for NULL).
QVariant SearchV3Row(qint64 id, qint64 mtime, qint64 size, const char* path);

// The number of documents the request selects.
int RunSearchV3Count(CIdxSQLite3DB& db, const SearchV3Request& request);

// Appends one row (SearchV3Row) per document of the page to rows. Rows read
// before a failure stay.
void RunSearchV3Page(CIdxSQLite3DB& db, const SearchV3Request& request, int limit, int offset,
                     int order, QVariantList& rows);

// Whether pattern, translated as searchType through the pattern cache, has a valid
// expression. A syntax error is logged here, once per call (PatternSyntaxErrorText
// in QueryTranslator.h); the request then runs no statement and reports
// kSearchSyntaxError (SearchCallBack.h).
bool IsSearchV3PatternValid(const QString& pattern, int searchType = 2);

// The log text of a failed count or page statement: "Search SDK has an exception <code>."
QString SearchSdkExceptionText(const CIdxSQLite3Exception& e);
