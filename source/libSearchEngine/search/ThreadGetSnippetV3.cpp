// The programming interface's snippet task; see ThreadGetSnippetV3.h.
#include "search/ThreadGetSnippetV3.h"

#include <QRegularExpression>

#include "search/IndexExceptionText.h"
#include "search/IndexTaskConnection.h"
#include "search/PatternHelper.h"
#include "search/SearchCallBack.h"
#include "search/SearchV3Statements.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Query.h"
#include "store/IdxSQLite3Statement.h"

namespace {

// Operator syntax; stop words are kept, a request finds what was typed.
constexpr int kOperatorSearchType = 2;

// params start mark, end mark, file id, expression; 0 a snippet of the content
// column (up to 32 tokens around the best hits)
const char kSqlApiSnippet[] =
    "SELECT snippet(FileText, ?1, ?2, '...', 1, 32) FROM FileText "
    "WHERE docid = ?3 AND FileText MATCH ?4";
// the same values; a longer snippet over any column, for when the first is empty
const char kSqlApiFallbackSnippet[] =
    "SELECT snippet(FileText, ?1, ?2, '...', -1, 64) FROM FileText "
    "WHERE docid = ?3 AND FileText MATCH ?4";

// Runs one snippet statement; true when it yielded a row (then snippet is set).
bool RunSnippet(CIdxSQLite3DB& db, const char* sql, qint64 fileId, const QString& expression,
                QString& snippet) {
    CIdxSQLite3Statement statement = db.PrepareStatement(sql);
    statement.Bind(1, kApiSnippetStartMark);
    statement.Bind(2, kApiSnippetEndMark);
    statement.Bind(3, fileId);
    statement.Bind(4, expression);
    CIdxSQLite3Query row = statement.Query();
    if (row.IsDone()) {
        return false;
    }
    snippet = QString::fromUtf8(row.TextValue(0, "")).simplified();
    return true;
}

}  // namespace

CThreadGetSnippetV3::CThreadGetSnippetV3(std::shared_ptr<Reply> reply,
                                         std::shared_ptr<CIndexConnectionPool> pool,
                                         const QString& indexFile, qint64 fileId,
                                         const QString& pattern)
    : reply(std::move(reply)),
      indexFile(indexFile),
      connection(std::move(pool)),
      fileId(fileId),
      pattern(pattern) {}

CThreadGetSnippetV3::~CThreadGetSnippetV3() = default;

void CThreadGetSnippetV3::run() {
    if (!IsSearchV3PatternValid(pattern, kOperatorSearchType)) {
        reply->status = kSearchSyntaxError;
    } else {
        connection.Run(
            indexFile, [this](CIdxSQLite3DB& db) { Query(db); },
            [this](const CIdxSQLite3Exception& e) { return IndexExceptionText(indexFile, e); });
    }
    reply->wait.Finish();
}

void CThreadGetSnippetV3::Query(CIdxSQLite3DB& db) {
    const QString expression =
        CPatternHelper::Instance()->Translate(pattern, kOperatorSearchType, false);
    QString snippet;
    reply->hasRow = RunSnippet(db, kSqlApiSnippet, fileId, expression, snippet);
    if (snippet.isEmpty()) {
        reply->hasRow |= RunSnippet(db, kSqlApiFallbackSnippet, fileId, expression, snippet);
    }
    reply->snippet = JoinMarkedRuns(snippet);
}

QString CThreadGetSnippetV3::JoinMarkedRuns(const QString& snippet) {
    const QString end = QLatin1String(kApiSnippetEndMark);
    const QString start = QLatin1String(kApiSnippetStartMark);
    // Built once per process (a thread-safe static) and only matched from then on.
    static const QRegularExpression spacedRun(QRegularExpression::escape(end) +
                                              QStringLiteral("\\s+") +
                                              QRegularExpression::escape(start));
    if (snippet.isEmpty()) {
        return snippet;
    }
    QString joined = snippet;
    joined.remove(end + start);
    joined.replace(spacedRun, QStringLiteral(" "));
    return joined;
}
