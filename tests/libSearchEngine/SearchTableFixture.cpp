// In-memory search index for query tests (see SearchTableFixture.h).
#include "SearchTableFixture.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <memory>

#include "search/FilterClauses.h"
#include "search/SqlLiteral.h"
#include "store/IndexSchema.h"
#include "store/SqlFunctions.h"
#include "tokenize/TokenizerRegistry.h"

namespace sxtest {

namespace {

// Lets a statement be finalized on every way out, including the early returns hidden in ASSERT
// macros.
struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// The UTF-8 buffer dies when this function returns, so SQLITE_TRANSIENT makes SQLite take its own
// copy. The size is in bytes, not characters.
void BindText(sqlite3_stmt* statement, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

}  // namespace

SearchTable::SearchTable() {
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Ownership is taken before the result is checked, because SQLite usually hands out a handle
    // even when opening fails, and it still has to be closed.
    m_db.reset(db);
    EXPECT_EQ(rc, SQLITE_OK);
    // The tokenizers must be registered before FileText is created, since that table names one of
    // them.
    EXPECT_EQ(RegisterTokenizers(db), SQLITE_OK);
    EXPECT_EQ(RegisterSqlFunctions(db), SQLITE_OK);
    Exec("CREATE TABLE FileStat(id INTEGER PRIMARY KEY, path TEXT NOT NULL)");
    Exec("CREATE TABLE FileExt(id INTEGER PRIMARY KEY, ext TEXT NOT NULL)");
    Exec(kSqlCreateFileText);
}

void SearchTable::Exec(const char* sql) {
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db.get(), sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error != nullptr ? error : "");
    sqlite3_free(error);
}

void SearchTable::Add(const QString& path, const QString& content) {
    // One id is used for the rows in all three tables; Find joins and filters on it.
    const qint64 id = m_nextId++;
    const QString ext = QFileInfo(path).suffix().toLower();
    const char* kInserts[] = {"INSERT INTO FileStat(id, path) VALUES(?1, ?2)",
                              "INSERT INTO FileExt(id, ext) VALUES(?1, ?2)",
                              "INSERT INTO FileText(docid, ext, content) VALUES(?1, ?2, ?3)"};
    const QString values[] = {path, ext, ext};
    for (int i = 0; i < 3; ++i) {
        sqlite3_stmt* raw = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m_db.get(), kInserts[i], -1, &raw, nullptr), SQLITE_OK);
        const StatementPtr statement(raw);
        sqlite3_bind_int64(raw, 1, id);
        BindText(raw, 2, values[i]);
        if (i == 2) {
            // The text starts with the file name without its last suffix, then a line break, so
            // words of the name match too. "a.tar.gz" gives "a.tar" here and "gz" as extension.
            BindText(raw, 3, QFileInfo(path).completeBaseName() + QLatin1Char('\n') + content);
        }
        ASSERT_EQ(sqlite3_step(raw), SQLITE_DONE) << sqlite3_errmsg(m_db.get());
    }
}

bool SearchTable::Find(const QString& expression, const QString& folder, const QString& name,
                       const QString& ext, QStringList& paths, QString& error, bool bindExt) {
    // The three-argument arg() substitutes in one pass, so a "%2" inside the expression stays as
    // typed. Folder and name are inserted as ready SQL conditions; only the expression is quoted.
    QString sql = QStringLiteral(
                      "SELECT s.path FROM FileStat s JOIN FileExt e ON e.id = s.id WHERE s.id IN "
                      "(SELECT docid FROM FileText WHERE FileText MATCH %1) AND %2 AND %3")
                      .arg(SqlQuote(expression), folder, name);
    if (!IsMatchAllClause(ext)) {
        // The list is completed to a JSON array, so it must hold JSON values: "txt","md" in double
        // quotes becomes ["txt","md"].
        sql += QStringLiteral(" AND e.ext IN (SELECT value FROM json_each('[' || %1 || ']'))")
                   .arg(bindExt ? QStringLiteral("?1") : SqlQuote(ext));
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    paths.clear();
    if (sqlite3_prepare_v2(m_db.get(), utf8.constData(), utf8.size() + 1, &raw, &tail) !=
        SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(m_db.get()));
        return false;
    }
    const StatementPtr statement(raw);
    // SQLite compiles only the first statement and leaves tail at the rest. Anything but blanks
    // there means the input has split the statement.
    if (QByteArray(tail).trimmed().size() > 0) {
        error = QStringLiteral("more than one statement: ") + sql;
        return false;
    }
    // Without an extension filter the text has no ?1 to bind.
    if (bindExt && !IsMatchAllClause(ext)) {
        BindText(raw, 1, ext);
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        paths << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)));
    }
    if (rc != SQLITE_DONE) {
        error = QString::fromUtf8(sqlite3_errmsg(m_db.get()));
        return false;
    }
    // The query has no ORDER BY, so sorting makes results comparable.
    paths.sort();
    return true;
}

// The condition "1" is true for every row. A failure becomes one entry with SQLite's message,
// which shows up in a failed comparison.
QStringList SearchTable::Match(const QString& expression) {
    QStringList paths;
    QString error;
    if (!Find(expression, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("*"), paths,
              error)) {
        return {QStringLiteral("<error> ") + error};
    }
    return paths;
}

}  // namespace sxtest
