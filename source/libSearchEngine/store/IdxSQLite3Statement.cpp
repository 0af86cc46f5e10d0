// A reusable prepared statement; see the header.
#include "store/IdxSQLite3Statement.h"

#include <sqlite3.h>

#include "store/IdxSQLite3Exception.h"

CIdxSQLite3Statement::CIdxSQLite3Statement() : m_pDB(nullptr), m_pStmt(nullptr) {}

CIdxSQLite3Statement::CIdxSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt)
    : m_pDB(db), m_pStmt(stmt) {}

CIdxSQLite3Statement::CIdxSQLite3Statement(CIdxSQLite3Statement&& other) noexcept
    : m_pDB(other.m_pDB), m_pStmt(other.m_pStmt) {
    other.m_pStmt = nullptr;
}

CIdxSQLite3Statement& CIdxSQLite3Statement::operator=(CIdxSQLite3Statement&& other) {
    Assign(other);
    return *this;
}

CIdxSQLite3Statement::~CIdxSQLite3Statement() {
    sqlite3_finalize(m_pStmt);  // a destructor never throws: the result is dropped
}

void CIdxSQLite3Statement::Assign(CIdxSQLite3Statement& other) {
    if (this == &other) {
        return;
    }
    sqlite3_finalize(m_pStmt);
    m_pDB = other.m_pDB;
    m_pStmt = other.m_pStmt;
    other.m_pStmt = nullptr;
}

void CIdxSQLite3Statement::EnsureOpen() const {
    if (m_pDB == nullptr) {
        throw CIdxSQLite3Exception(CIDXSQLITE_ERROR, "Database not open");
    }
}

void CIdxSQLite3Statement::EnsurePrepared() const {
    if (m_pStmt == nullptr) {
        throw CIdxSQLite3Exception(CIDXSQLITE_ERROR, "Null Virtual Machine pointer");
    }
}

void CIdxSQLite3Statement::PrepareBind() {
    EnsurePrepared();
    // A statement left halted by a cursor that ran to its end (or stopped early)
    // accepts no bindings until it is reset. Its previous outcome was already
    // reported by the step that ended it, so the reset's result is not needed.
    sqlite3_reset(m_pStmt);
}

void CIdxSQLite3Statement::CheckBind(int rc, const char* what) const {
    if (rc != SQLITE_OK) {
        throw CIdxSQLite3Exception(rc, what);
    }
}

void CIdxSQLite3Statement::Bind(int param, const char* value) {
    PrepareBind();
    const int rc = value == nullptr
                       ? sqlite3_bind_null(m_pStmt, param)
                       : sqlite3_bind_text(m_pStmt, param, value, -1, SQLITE_TRANSIENT);
    CheckBind(rc, "Error binding string param");
}

void CIdxSQLite3Statement::Bind(int param, const QString& value) {
    PrepareBind();
    const QByteArray utf8 = value.toUtf8();
    // The length is passed, so a text holding U+0000 is bound whole.
    CheckBind(sqlite3_bind_text(m_pStmt, param, utf8.constData(), utf8.size(), SQLITE_TRANSIENT),
              "Error binding string param");
}

void CIdxSQLite3Statement::Bind(int param, int value) {
    PrepareBind();
    CheckBind(sqlite3_bind_int(m_pStmt, param, value), "Error binding int param");
}

void CIdxSQLite3Statement::Bind(int param, long value) {
    PrepareBind();
    CheckBind(sqlite3_bind_int64(m_pStmt, param, value), "Error binding int param");
}

void CIdxSQLite3Statement::Bind(int param, qint64 value) {
    PrepareBind();
    CheckBind(sqlite3_bind_int64(m_pStmt, param, value), "Error binding int64 param");
}

void CIdxSQLite3Statement::BindNull(int param) {
    PrepareBind();
    CheckBind(sqlite3_bind_null(m_pStmt, param), "Error binding NULL param");
}

int CIdxSQLite3Statement::ExecSql() {
    EnsureOpen();
    EnsurePrepared();
    const int rc = sqlite3_step(m_pStmt);
    if (rc == SQLITE_DONE) {
        const int changes = sqlite3_changes(m_pDB);
        const int resetRc = sqlite3_reset(m_pStmt);
        if (resetRc != SQLITE_OK) {
            throw CIdxSQLite3Exception(resetRc, sqlite3_errmsg(m_pDB));
        }
        return changes;
    }
    // A row (a statement run for its effect that yields rows) or a failure: the
    // reset reports the failure's code, or SQLITE_OK after a row.
    const int resetRc = sqlite3_reset(m_pStmt);
    throw CIdxSQLite3Exception(resetRc, sqlite3_errmsg(m_pDB));
}

int CIdxSQLite3Statement::ExecSqlWithText(int param, const QByteArray& utf8) {
    PrepareBind();
    CheckBind(sqlite3_bind_text(m_pStmt, param, utf8.constData(), utf8.size(), SQLITE_STATIC),
              "Error binding string param");
    struct Unbind {
        sqlite3_stmt* statement;
        int param;
        ~Unbind() { sqlite3_bind_null(statement, param); }
    } unbind{m_pStmt, param};
    return ExecSql();
}

CIdxSQLite3Query CIdxSQLite3Statement::Query() {
    EnsureOpen();
    EnsurePrepared();
    const int rc = sqlite3_step(m_pStmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        return CIdxSQLite3Query(m_pDB, m_pStmt, rc == SQLITE_DONE, false);
    }
    const int resetRc = sqlite3_reset(m_pStmt);
    throw CIdxSQLite3Exception(resetRc, sqlite3_errmsg(m_pDB));
}

void CIdxSQLite3Statement::Reset() {
    if (m_pStmt == nullptr) {
        return;
    }
    const int rc = sqlite3_reset(m_pStmt);
    if (rc != SQLITE_OK) {
        throw CIdxSQLite3Exception(rc, sqlite3_errmsg(m_pDB));
    }
}

void CIdxSQLite3Statement::Finalize() {
    if (m_pStmt == nullptr) {
        return;
    }
    sqlite3_stmt* stmt = m_pStmt;
    m_pStmt = nullptr;
    const int rc = sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) {
        throw CIdxSQLite3Exception(rc, sqlite3_errmsg(m_pDB));
    }
}
