// Version, stored text and snippets of one volume's index; see the header.
#include "search/StoredTextReader.h"

#include <QRegularExpression>
#include <memory>
#include <mutex>

#include "log/Logger.h"
#include "search/IndexExceptionText.h"
#include "search/PatternHelper.h"
#include "search/QueryTranslator.h"
#include "search/SnippetCutter.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IndexSchema.h"

namespace {

// A version read waits this long for the database mutex at most, so a load or
// merge that holds it never blocks the caller's thread for good; 0 is answered
// then, and the next call asks again.
constexpr int kVersionWaitMs = 5000;

// param file id; 0 the stored content (UTF-8)
const char kSqlTextQuery[] = "SELECT CAST(content AS TEXT) FROM FileText WHERE docid = ?1";
// params start mark, end mark, file id, expression; 0 a snippet of the content
// column (up to 15 tokens around the best hits)
const char kSqlSnippetQuery[] =
    "SELECT snippet(FileText, ?1, ?2, '...', 1, 15) FROM FileText "
    "WHERE docid = ?3 AND FileText MATCH ?4";
// the same values; a longer snippet over any column, for when the first is empty
const char kSqlFallbackSnippetQuery[] =
    "SELECT snippet(FileText, ?1, ?2, '...', -1, 64) FROM FileText "
    "WHERE docid = ?3 AND FileText MATCH ?4";

// Column 0 of the snippet statement sql for the four values, or empty.
QString RunSnippetQuery(CIdxSQLite3DB& db, const char* sql, const qint64& fileId,
                        const QString& expression) {
    CIdxSQLite3Statement statement = db.PrepareStatement(sql);
    statement.Bind(1, kSnippetStartMark);
    statement.Bind(2, kSnippetEndMark);
    statement.Bind(3, fileId);
    statement.Bind(4, expression);
    CIdxSQLite3Query row = statement.Query();
    return row.IsDone() ? QString() : QString::fromUtf8(row.TextValue(0, ""));
}

}  // namespace

CStoredTextReader::CStoredTextReader(QMutex& dbMutex, CIdxSQLite3DB& db, const QString& indexFile)
    : m_dbMutex(dbMutex), m_db(db), m_indexFile(indexFile) {}

int CStoredTextReader::GetIndexVersion() {
    if (m_indexVersion != 0) {
        return m_indexVersion;
    }
    if (!m_dbMutex.tryLock(kVersionWaitMs)) {
        return 0;
    }
    std::lock_guard<QMutex> dbLock(m_dbMutex, std::adopt_lock);
    if (!m_db.IsOpen()) {
        return 0;
    }
    try {
        CIdxSQLite3Query row = m_db.Query(kSqlVersionQuery);
        if (!row.IsDone()) {
            m_indexVersion = QString::fromUtf8(row.TextValue(0, "")).toInt();
        }
    } catch (const CIdxSQLite3Exception& e) {
        SX_LOG(IndexExceptionText(m_indexFile, e));
    }
    return m_indexVersion;
}

bool CStoredTextReader::GetFileText(const qint64& fileId, QString& text, bool keepFirstLine) {
    std::unique_lock<QMutex> dbLock(m_dbMutex, std::try_to_lock);
    if (!dbLock.owns_lock() || !m_db.IsOpen()) {
        return false;
    }
    try {
        CIdxSQLite3Statement query = m_db.PrepareStatement(kSqlTextQuery);
        query.Bind(1, fileId);
        CIdxSQLite3Query row = query.Query();
        if (row.IsDone()) {
            return false;
        }
        text = QString::fromUtf8(row.TextValue(0, ""));
    } catch (const CIdxSQLite3Exception&) {
        return false;  // the caller extracts the text from the file instead
    }
    const int newline = text.indexOf(QLatin1Char('\n'));
    if (!keepFirstLine && newline >= 1) {
        text.remove(0, newline + 1);
    }
    return true;
}

bool CStoredTextReader::GetSnippet(const qint64& fileId, const QString& pattern, int searchType,
                                   QString& snippet) {
    snippet.clear();
    const QString expression = CPatternHelper::Instance()->Translate(pattern, searchType, false);
    if (IsPatternSyntaxError(expression, searchType)) {
        SX_LOG(PatternSyntaxErrorText(pattern));
        return false;
    }
    if (searchType == 4) {
        if (!GetRegexSnippet(fileId, expression, snippet)) {
            return false;
        }
    } else {
        GetIndexSnippet(fileId, expression, snippet);
    }
    snippet = snippet.simplified();
    return !snippet.isEmpty();
}

bool CStoredTextReader::GetRegexSnippet(const qint64& fileId, const QString& expression,
                                        QString& snippet) {
    QString text;
    if (!GetFileText(fileId, text, true)) {
        return false;
    }
    const QRegularExpression regex(expression);
    if (!regex.isValid()) {
        return false;
    }
    const QRegularExpressionMatch match = regex.match(text);
    if (!match.hasMatch()) {
        return false;
    }
    const int start = match.capturedStart();
    const int length = match.capturedLength();
    snippet = SnippetBefore(text, start, kRegexSnippetContext) + QLatin1String(kSnippetStartMark) +
              match.captured() + QLatin1String(kSnippetEndMark) +
              SnippetAfter(text, start + length, kRegexSnippetContext);
    return true;
}

CIdxSQLite3DB* CStoredTextReader::CloneConnection() {
    std::unique_lock<QMutex> dbLock(m_dbMutex, std::try_to_lock);
    if (!dbLock.owns_lock() || !m_db.IsOpen()) {
        return nullptr;
    }
    try {
        return m_db.Clone(true);
    } catch (const CIdxSQLite3Exception& e) {
        SX_LOG(IndexExceptionText(m_indexFile, e));
        return nullptr;
    }
}

void CStoredTextReader::GetIndexSnippet(const qint64& fileId, const QString& expression,
                                        QString& snippet) {
    std::unique_ptr<CIdxSQLite3DB> db(CloneConnection());
    if (!db) {
        return;
    }
    try {
        snippet = RunSnippetQuery(*db, kSqlSnippetQuery, fileId, expression);
        if (snippet.isEmpty()) {
            snippet = RunSnippetQuery(*db, kSqlFallbackSnippetQuery, fileId, expression);
        }
        db->Close();
    } catch (const CIdxSQLite3Exception& e) {
        SX_LOG(IndexExceptionText(m_indexFile, e));
    }
}
