// A forward-only cursor over the rows of one statement of an index database.
// Made only by CIdxSQLite3DB::Query (the cursor owns and finalizes its statement)
// and CIdxSQLite3Statement::Query (the statement object keeps the handle; the
// cursor resets it when it fails). Every failure throws CIdxSQLite3Exception.
// One thread at a time, the thread that owns the connection. Texts returned by
// TextValue are valid until the next Step, Finalize or destruction.
#pragma once

#include <QtGlobal>

struct sqlite3;
struct sqlite3_stmt;

class CIdxSQLite3Query {
public:
    // An empty cursor (no statement); IsDone and the value getters throw until
    // another cursor is assigned.
    CIdxSQLite3Query();
    CIdxSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownStatement);
    // Moves the statement out of other (as the copy of the Part's cursor did).
    CIdxSQLite3Query(CIdxSQLite3Query&& other) noexcept;
    CIdxSQLite3Query(const CIdxSQLite3Query&) = delete;
    // Finalizes this cursor's own statement (errors swallowed), then takes over
    // other's statement, done flag, column count and ownership.
    CIdxSQLite3Query& operator=(CIdxSQLite3Query&& other);
    CIdxSQLite3Query& operator=(const CIdxSQLite3Query&) = delete;
    // Finalizes an owned statement, swallowing any error.
    virtual ~CIdxSQLite3Query();

    // True once a step returned SQLITE_DONE.
    bool IsDone() const;
    int ColumnCount() const { return m_nCols; }
    // sqlite3_column_type; a column outside 0..ColumnCount()-1 throws 1000
    // "Invalid field index requested".
    int ColumnType(int column) const;
    bool IsNull(int column) const;
    // The column's value, or nullValue when the column is NULL.
    int IntValue(int column, int nullValue = 0) const;
    qint64 Int64Value(int column, qint64 nullValue = 0) const;
    double DoubleValue(int column, double nullValue = 0.0) const;
    const char* TextValue(int column, const char* nullValue = "") const;

    // One step: SQLITE_DONE sets IsDone, SQLITE_ROW moves to the next row; any
    // other result ends the cursor's use of the statement (finalized when owned,
    // reset when borrowed) and throws with that code and SQLite's message.
    void Step();
    // Finalizes an owned statement and forgets it (a borrowed one is forgotten).
    void Finalize();

private:
    void EnsurePrepared() const;
    void CheckColumn(int column) const;
    void Release() noexcept;

    sqlite3* m_pDB;
    sqlite3_stmt* m_pStmt;
    bool m_bEof;
    int m_nCols;
    bool m_bOwnStatement;
};
