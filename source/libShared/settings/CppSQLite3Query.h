// A forward-only cursor over the rows of one statement of the settings store,
// made only by CppSQLite3DB::Query/QueryUtf8 and handed out by value (move-only).
// It owns its statement until FinishStatement or destruction; it must not
// outlive its connection. Used by one thread at a time, like its connection.
//
// Usual loop:  for (auto q = db.Query(sql, values); !q.IsDone(); q.Step()) { ... }
#pragma once

struct sqlite3;
struct sqlite3_stmt;

class CppSQLite3Query {
public:
    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query&& other);
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
    // Finishes the statement, swallowing any error.
    virtual ~CppSQLite3Query();

    // Throws 1000 "Null Virtual Machine pointer" once the statement is finished.
    void RequireStatement() const;
    // True when the last step found no further row.
    bool IsDone() const;
    // Moves to the next row; a failing step finishes the statement and throws
    // the code of sqlite3_finalize with sqlite3_errmsg.
    void Step();

    int ColumnCount() const { return m_nCols; }
    // Index of the first column named exactly so (case-sensitive); a null or
    // unknown name throws 1000 "Invalid field name requested".
    int ColumnIndex(const char* name) const;
    // sqlite3_column_type; an index outside [0, count) throws 1000
    // "Invalid field index requested".
    int ColumnType(int column) const;

    int IntValue(int column, int nullValue = 0) const;
    int IntValue(const char* name, int nullValue = 0) const;
    // UTF-8 text, valid until the next Step or FinishStatement.
    const char* TextValue(int column, const char* nullValue = "") const;
    const char* TextValue(const char* name, const char* nullValue = "") const;

    // Finalizes an owned statement; a non-zero result throws it with sqlite3_errmsg.
    void FinishStatement();

private:
    friend class CppSQLite3DB;
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool eof, bool ownsStatement);
    [[noreturn]] void FinalizeAndThrow();

    sqlite3* m_pDB;
    sqlite3_stmt* m_pStmt;
    bool m_bEof;
    int m_nCols;
    bool m_bOwnStmt;
};
