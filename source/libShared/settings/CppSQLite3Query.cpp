// Cursor over one statement of the settings store; see the header for the
// contract. Runs on the thread that uses its connection.
#include "settings/CppSQLite3Query.h"

#include <sqlite3.h>

#include <cstring>
#include <utility>

#include "settings/CppSQLite3Exception.h"

// Walks the rows of a statement that was already stepped once; eof carries that step's outcome, so
// callers read the current row before calling Step and stop when IsDone is true. Reads by name
// resolve to an index, and reads by index pass through ColumnType, which checks statement and
// range. The connection pointer is borrowed and serves only to fetch error text.
CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownsStatement)
    : m_pDB(db),
      m_pStmt(stmt),
      m_bEof(eof),
      m_nCols(sqlite3_column_count(stmt)),
      m_bOwnStmt(ownsStatement) {}

// Nulling the source's handle leaves a single owner; the source's destructor then finalizes
// nothing, and its reads throw.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : m_pDB(other.m_pDB),
      m_pStmt(std::exchange(other.m_pStmt, nullptr)),
      m_bEof(other.m_bEof),
      m_nCols(other.m_nCols),
      m_bOwnStmt(other.m_bOwnStmt) {}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) {
    if (this == &other) {
        return *this;
    }
    // Releases the old statement before its handle is overwritten. This can throw, which is why
    // the operator is not noexcept; other then still holds its statement.
    FinishStatement();
    m_pDB = other.m_pDB;
    m_pStmt = std::exchange(other.m_pStmt, nullptr);
    m_bEof = other.m_bEof;
    m_nCols = other.m_nCols;
    m_bOwnStmt = other.m_bOwnStmt;
    return *this;
}

CppSQLite3Query::~CppSQLite3Query() {
    try {
        FinishStatement();
    } catch (const CppSQLite3Exception&) {
        // A destructor must not throw; the statement is released either way.
    }
}

void CppSQLite3Query::RequireStatement() const {
    if (m_pStmt == nullptr) {
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
    }
}

bool CppSQLite3Query::IsDone() const {
    RequireStatement();
    return m_bEof;
}

void CppSQLite3Query::Step() {
    RequireStatement();
    const int rc = sqlite3_step(m_pStmt);
    if (rc == SQLITE_DONE) {
        m_bEof = true;
        return;
    }
    if (rc != SQLITE_ROW) {
        FinalizeAndThrow();
    }
}

void CppSQLite3Query::FinalizeAndThrow() {
    // The handle is nulled before the throw, so the destructor cannot finalize it twice.
    // sqlite3_finalize returns the failed step's error code.
    const int rc = sqlite3_finalize(std::exchange(m_pStmt, nullptr));
    throw CppSQLite3Exception(rc, sqlite3_errmsg(m_pDB));
}

int CppSQLite3Query::ColumnIndex(const char* name) const {
    RequireStatement();
    if (name != nullptr) {
        for (int column = 0; column < m_nCols; ++column) {
            const char* columnName = sqlite3_column_name(m_pStmt, column);
            // The match is case-sensitive, and the first of several equally named columns wins.
            if (columnName != nullptr && std::strcmp(columnName, name) == 0) {
                return column;
            }
        }
    }
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested");
}

int CppSQLite3Query::ColumnType(int column) const {
    RequireStatement();
    // With two columns, 0 and 1 pass while -1 and 2 throw; SQLite leaves out-of-range reads
    // undefined.
    if (column < 0 || column >= m_nCols) {
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
    }
    return sqlite3_column_type(m_pStmt, column);
}

int CppSQLite3Query::IntValue(int column, int nullValue) const {
    // Without this test an SQL NULL would read as 0.
    if (ColumnType(column) == SQLITE_NULL) {
        return nullValue;
    }
    return sqlite3_column_int(m_pStmt, column);
}

int CppSQLite3Query::IntValue(const char* name, int nullValue) const {
    return IntValue(ColumnIndex(name), nullValue);
}

const char* CppSQLite3Query::TextValue(int column, const char* nullValue) const {
    if (ColumnType(column) == SQLITE_NULL) {
        return nullValue;
    }
    // SQLite owns this text; it is valid only until the next Step or the statement's release, so
    // copy it to keep it.
    return reinterpret_cast<const char*>(sqlite3_column_text(m_pStmt, column));
}

const char* CppSQLite3Query::TextValue(const char* name, const char* nullValue) const {
    return TextValue(ColumnIndex(name), nullValue);
}

void CppSQLite3Query::FinishStatement() {
    if (!m_bOwnStmt || m_pStmt == nullptr) {
        return;
    }
    const int rc = sqlite3_finalize(std::exchange(m_pStmt, nullptr));
    if (rc != SQLITE_OK) {
        throw CppSQLite3Exception(rc, sqlite3_errmsg(m_pDB));
    }
}
