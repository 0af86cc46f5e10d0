// Cursor over one statement's rows; see the header for ownership of the handle.
#include "store/IdxSQLite3Query.h"

#include <sqlite3.h>

#include "store/IdxSQLite3Exception.h"

// Walks the result rows of a statement whose first step was already taken, which is why the
// constructor is told whether that step reached the end. The value getters read the current row
// and Step moves on or records the end. A null m_pStmt means there is nothing to read: moving from
// a cursor, Finalize and a failed Step all lead there, and value reads then throw. m_bOwnStatement
// decides whether letting go finalizes the handle or leaves it to its holder.
CIdxSQLite3Query::CIdxSQLite3Query()
    : m_pDB(nullptr), m_pStmt(nullptr), m_bEof(true), m_nCols(0), m_bOwnStatement(false) {}

CIdxSQLite3Query::CIdxSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownStatement)
    : m_pDB(db),
      m_pStmt(stmt),
      m_bEof(eof),
      m_nCols(stmt != nullptr ? sqlite3_column_count(stmt) : 0),
      m_bOwnStatement(ownStatement) {}

CIdxSQLite3Query::CIdxSQLite3Query(CIdxSQLite3Query&& other) noexcept
    : m_pDB(other.m_pDB),
      m_pStmt(other.m_pStmt),
      m_bEof(other.m_bEof),
      m_nCols(other.m_nCols),
      m_bOwnStatement(other.m_bOwnStatement) {
    // With handle and flag cleared, only the new cursor can finalize the statement; otherwise both
    // destructors would.
    other.m_pStmt = nullptr;
    other.m_bOwnStatement = false;
}

CIdxSQLite3Query& CIdxSQLite3Query::operator=(CIdxSQLite3Query&& other) {
    // Without this test a self-move would release the statement first and then copy back the null
    // handle.
    if (this == &other) {
        return *this;
    }
    Release();
    m_pDB = other.m_pDB;
    m_pStmt = other.m_pStmt;
    m_bEof = other.m_bEof;
    m_nCols = other.m_nCols;
    m_bOwnStatement = other.m_bOwnStatement;
    other.m_pStmt = nullptr;
    other.m_bOwnStatement = false;
    return *this;
}

CIdxSQLite3Query::~CIdxSQLite3Query() {
    Release();
}

void CIdxSQLite3Query::Release() noexcept {
    if (m_pStmt != nullptr && m_bOwnStatement) {
        sqlite3_finalize(m_pStmt);  // a destructor never throws: the result is dropped
    }
    m_pStmt = nullptr;
    m_bOwnStatement = false;
}

void CIdxSQLite3Query::EnsurePrepared() const {
    if (m_pStmt == nullptr) {
        throw CIdxSQLite3Exception(CIDXSQLITE_ERROR, "Null Virtual Machine pointer");
    }
}

void CIdxSQLite3Query::CheckColumn(int column) const {
    // The handle is checked first because m_nCols keeps its value after the statement is gone, so
    // the range test alone would let a null handle through. With 3 columns, 0 to 2 pass while -1
    // and 3 throw.
    EnsurePrepared();
    if (column < 0 || column >= m_nCols) {
        throw CIdxSQLite3Exception(CIDXSQLITE_ERROR, "Invalid field index requested");
    }
}

bool CIdxSQLite3Query::IsDone() const {
    EnsurePrepared();
    return m_bEof;
}

int CIdxSQLite3Query::ColumnType(int column) const {
    CheckColumn(column);
    return sqlite3_column_type(m_pStmt, column);
}

bool CIdxSQLite3Query::IsNull(int column) const {
    return ColumnType(column) == SQLITE_NULL;
}

int CIdxSQLite3Query::IntValue(int column, int nullValue) const {
    // SQLite reads NULL as 0, so the type test is what tells it from a stored 0. Only the low 32
    // bits are kept: 4294967297 comes back as 1, where Int64Value returns it whole.
    return IsNull(column) ? nullValue : sqlite3_column_int(m_pStmt, column);
}

qint64 CIdxSQLite3Query::Int64Value(int column, qint64 nullValue) const {
    return IsNull(column) ? nullValue : sqlite3_column_int64(m_pStmt, column);
}

double CIdxSQLite3Query::DoubleValue(int column, double nullValue) const {
    return IsNull(column) ? nullValue : sqlite3_column_double(m_pStmt, column);
}

const char* CIdxSQLite3Query::TextValue(int column, const char* nullValue) const {
    if (IsNull(column)) {
        return nullValue;
    }
    return reinterpret_cast<const char*>(sqlite3_column_text(m_pStmt, column));
}

void CIdxSQLite3Query::Step() {
    EnsurePrepared();
    const int rc = sqlite3_step(m_pStmt);
    if (rc == SQLITE_DONE) {
        m_bEof = true;
        return;
    }
    if (rc == SQLITE_ROW) {
        return;
    }
    // Read the message before the statement is finalized or reset: both may
    // replace the connection's error text.
    const CIdxSQLite3Exception error(rc, sqlite3_errmsg(m_pDB));
    if (m_bOwnStatement) {
        sqlite3_finalize(m_pStmt);
    } else {
        sqlite3_reset(m_pStmt);
    }
    m_pStmt = nullptr;
    m_bOwnStatement = false;
    throw error;
}

void CIdxSQLite3Query::Finalize() {
    if (m_pStmt == nullptr) {
        return;
    }
    sqlite3_stmt* stmt = m_pStmt;
    const bool own = m_bOwnStatement;
    // The members are cleared before the handle is finalized, so that the throw below leaves an
    // empty cursor and the destructor does not finalize the same statement twice.
    m_pStmt = nullptr;
    m_bOwnStatement = false;
    if (!own) {
        return;
    }
    const int rc = sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) {
        throw CIdxSQLite3Exception(rc, sqlite3_errmsg(m_pDB));
    }
}
