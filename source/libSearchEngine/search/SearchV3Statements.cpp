// Count and page statements of the programming interface; see SearchV3Statements.h.
#include "search/SearchV3Statements.h"

#include <QDir>
#include <QStringList>

#include "log/Logger.h"
#include "search/FilterClauses.h"
#include "search/FilterList.h"
#include "search/PatternHelper.h"
#include "search/QueryTranslator.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IdxSQLite3Query.h"
#include "store/IdxSQLite3Statement.h"

namespace {

// Operator syntax; stop words are kept, a request finds what was typed.
constexpr int kOperatorSearchType = 2;

// 1-based parameter numbers of one statement shape; 0 for a filter not given.
struct Params {
    int ext = 0;
    int begin = 0;
    int end = 0;
    int folder = 0;
    int expression = 0;
    int limit = 0;
    int offset = 0;
};

// Numbers run without gaps in the order of the statement text. With a folder but no extension
// list, begin is 1, end 2, folder 3, expression 4, limit 5 and offset 6. StatementText and
// BindFilters both number through here, so a new parameter has to be added to both.
Params Number(bool byExt, bool byFolder) {
    Params p;
    int next = 1;
    p.ext = byExt ? next++ : 0;
    p.begin = next++;
    p.end = next++;
    p.folder = byFolder ? next++ : 0;
    p.expression = next++;
    // Numbered for every shape, but only the page text contains these two; count and hits leave
    // them unbound.
    p.limit = next++;
    p.offset = next;
    return p;
}

QString Param(int number) {
    return QStringLiteral("?") + QString::number(number);
}

// The caller's number only picks one of these fixed texts and never enters the SQL itself. The
// default order sorts by the alias score, so the select list must define it.
QString OrderClause(int order) {
    switch (order) {
        case 1:
            return QStringLiteral("s.mtime ASC, s.id ASC");
        case 2:
            return QStringLiteral("s.mtime DESC, s.id ASC");
        case 3:
            return QStringLiteral("s.path ASC, s.id ASC");
        case 4:
            return QStringLiteral("s.path DESC, s.id ASC");
        default:
            return QStringLiteral("score DESC, s.id ASC");
    }
}

// A list that matches everything becomes empty, which drops both the FileExt join and its
// parameter.
QString ExtList(const SearchV3Request& request) {
    const QString list = BuildExtFilter(request.filterExt);
    return IsMatchAllClause(list) ? QString() : list;
}

// Binds every value of the filters and the expression; returns the numbering.
Params BindFilters(CIdxSQLite3Statement& statement, const SearchV3Request& request) {
    // The shape is worked out again from the request, so the statement must have been built from
    // the same one. A mismatch shifts the numbers: the expression is 3 without filters but 4 with
    // an extension list.
    const QString extList = ExtList(request);
    const QString folder = SearchV3Folder(request.filterDir);
    const Params p = Number(!extList.isEmpty(), !folder.isEmpty());
    if (p.ext != 0) {
        statement.Bind(p.ext, extList);
    }
    // The range is bound even when the request leaves it at its defaults; 0 and 0 then select only
    // documents whose mtime is 0.
    statement.Bind(p.begin, request.lastModifyBegin);
    statement.Bind(p.end, request.lastModifyEnd);
    if (p.folder != 0) {
        statement.Bind(p.folder, folder);
    }
    statement.Bind(p.expression, CPatternHelper::Instance()->Translate(request.pattern,
                                                                       kOperatorSearchType, false));
    return p;
}

// The page's score: bm25 over the content column.
constexpr char kScoreColumn[] = "sxbm25(matchinfo(FileText, 'pcnalsx'), 1) AS score";
// The hits' score, the same number: the row's term counts come from the docsize
// table of the full-text index in the same statement, instead of from one more
// statement per row that matchinfo's 'l' runs.
constexpr char kHitsScoreColumn[] = "sxbm25d(matchinfo(FileText, 'pcnasx'), d.size, 1) AS score";
// A LEFT JOIN keeps a matching document that has no docsize row, so the hits cover the same
// documents as the count.
constexpr char kHitsDocsizeJoin[] = " LEFT JOIN FileText_docsize d ON d.docid = FileText.docid";

// The statement of one shape: select, then the joins and filters of the request
// (after the extra join), then for a page its order, limit and offset.
QString StatementText(const SearchV3Request& request, const QString& select,
                      const QLatin1String& join, bool page, int order) {
    const bool byExt = !ExtList(request).isEmpty();
    const bool byFolder = !SearchV3Folder(request.filterDir).isEmpty();
    const Params p = Number(byExt, byFolder);
    QString sql = select;
    sql += QStringLiteral(" FROM FileText JOIN FileStat s ON s.id = FileText.docid");
    if (byExt) {
        // Joined only for an extension filter, because the inner join would also drop documents
        // that have no FileExt row.
        sql += QStringLiteral(" JOIN FileExt e ON e.id = s.id");
    }
    sql += join;
    sql += QStringLiteral(" WHERE s.present = 1");
    if (byExt) {
        // The bound text is the inside of a JSON array and the brackets are added in SQL. One
        // parameter thus carries the whole list, and the statement text stays the same however
        // many suffixes it has.
        sql += QStringLiteral(" AND e.ext IN (SELECT value FROM json_each('[' || ") + Param(p.ext) +
               QStringLiteral(" || ']'))");
    }
    sql += QStringLiteral(" AND s.mtime BETWEEN ") + Param(p.begin) + QStringLiteral(" AND ") +
           Param(p.end);
    if (byFolder) {
        const QString f = Param(p.folder);
        // "0" is the character right after "/", so the range holds exactly the paths that start
        // with the folder and a slash. For /a/b it takes /a/b/c but neither /a/bc nor /a/b-old.
        // The numbered parameter is bound once and used three times.
        sql += QStringLiteral(" AND (s.path = ") + f + QStringLiteral(" OR (s.path >= ") + f +
               QStringLiteral(" || '/' AND s.path < ") + f + QStringLiteral(" || '0'))");
    }
    sql += QStringLiteral(" AND FileText MATCH ") + Param(p.expression);
    if (page) {
        sql += QStringLiteral(" ORDER BY ") + OrderClause(order) + QStringLiteral(" LIMIT ") +
               Param(p.limit) + QStringLiteral(" OFFSET ") + Param(p.offset);
    }
    return sql;
}

QString HitsStatementText(const SearchV3Request& request) {
    return StatementText(request,
                         QStringLiteral("SELECT s.id, ") + QLatin1String(kHitsScoreColumn) +
                             QStringLiteral(", s.mtime"),
                         QLatin1String(kHitsDocsizeJoin), false, 0);
}

}  // namespace

QString SearchV3Folder(const QString& filterDir) {
    if (filterDir.isEmpty() || IsMatchAllPattern(filterDir)) {
        return QString();
    }
    // Resolves doubled slashes and dot components, so "/a//b/../c/" becomes "/a/c" and can equal a
    // stored path.
    QString folder = QDir::cleanPath(filterDir);
    // Left as "/", the root would give the range from "//" to "/0", which misses paths such as
    // /home.
    while (folder.endsWith(QLatin1Char('/'))) {
        folder.chop(1);  // the root ("/") selects every folder
    }
    return folder;
}

QString SearchV3StatementText(const SearchV3Request& request, bool count, int order) {
    if (count) {
        return StatementText(request, QStringLiteral("SELECT count(*)"), QLatin1String(), false, 0);
    }
    // RunSearchV3Page reads these columns by position, so a change here must be made there too. It
    // skips column 1, the score, which is selected for the default order.
    return StatementText(request,
                         QStringLiteral("SELECT s.id, ") + QLatin1String(kScoreColumn) +
                             QStringLiteral(", s.mtime, s.size, s.path"),
                         QLatin1String(), true, order);
}

CIdxSQLite3Statement PrepareSearchV3Hits(CIdxSQLite3DB& db, const SearchV3Request& request) {
    CIdxSQLite3Statement statement = db.PrepareStatement(HitsStatementText(request));
    // The returned numbering is not needed, since this shape has no limit or offset to bind.
    BindFilters(statement, request);
    return statement;
}

QVariant SearchV3Row(qint64 id, qint64 mtime, qint64 size, const char* path) {
    // The list is wrapped in one QVariant so that a row adds a single element to the caller's
    // list. The id is printed unsigned: -1 would read 18446744073709551615.
    return QVariant(QStringList{QString::number(static_cast<quint64>(id)), QString::number(mtime),
                                QString::number(size), QString::fromUtf8(path)});
}

int RunSearchV3Count(CIdxSQLite3DB& db, const SearchV3Request& request) {
    CIdxSQLite3Statement statement = db.PrepareStatement(SearchV3StatementText(request, true, 0));
    BindFilters(statement, request);
    CIdxSQLite3Query row = statement.Query();
    // count(*) gives one row even when nothing matches, so the 0 is only a fallback.
    return row.IsDone() ? 0 : row.IntValue(0);
}

void RunSearchV3Page(CIdxSQLite3DB& db, const SearchV3Request& request, int limit, int offset,
                     int order, QVariantList& rows) {
    CIdxSQLite3Statement statement =
        db.PrepareStatement(SearchV3StatementText(request, false, order));
    const Params p = BindFilters(statement, request);
    // The numbers depend on the filters given: without any, limit is 4 and offset 5.
    statement.Bind(p.limit, limit);
    statement.Bind(p.offset, offset);
    for (CIdxSQLite3Query row = statement.Query(); !row.IsDone(); row.Step()) {
        rows << SearchV3Row(row.Int64Value(0), row.Int64Value(2), row.Int64Value(3),
                            row.TextValue(4, ""));
    }
}

bool IsSearchV3PatternValid(const QString& pattern, int searchType) {
    // For search type 2 this is the same translation that BindFilters binds, so the check judges
    // the expression the statement would run.
    const QString expression = CPatternHelper::Instance()->Translate(pattern, searchType, false);
    if (!IsPatternSyntaxError(expression, searchType)) {
        return true;
    }
    SX_LOG(PatternSyntaxErrorText(pattern));
    return false;
}

QString SearchSdkExceptionText(const CIdxSQLite3Exception& e) {
    return QStringLiteral("Search SDK has an exception %1.").arg(e.Code());
}
