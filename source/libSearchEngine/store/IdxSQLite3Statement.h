// A statement of an index database prepared once and run many times with
// freshly bound parameters (numbered from 1). The writer keeps its statements for
// the life of an open index and finalizes them before the connection closes.
// Every failure throws CIdxSQLite3Exception. One thread at a time, the thread
// that owns the connection.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "store/IdxSQLite3Query.h"

struct sqlite3;
struct sqlite3_stmt;

class CIdxSQLite3Statement {
public:
    // An empty statement: binds and runs throw until one is assigned.
    CIdxSQLite3Statement();
    CIdxSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt);
    CIdxSQLite3Statement(CIdxSQLite3Statement&& other) noexcept;
    CIdxSQLite3Statement(const CIdxSQLite3Statement&) = delete;
    // Finalizes the statement held so far (errors swallowed), then takes over.
    CIdxSQLite3Statement& operator=(CIdxSQLite3Statement&& other);
    CIdxSQLite3Statement& operator=(const CIdxSQLite3Statement&) = delete;
    // Finalizes, swallowing any error.
    virtual ~CIdxSQLite3Statement();

    // Takes over other's connection and handle and leaves other without one;
    // a statement held so far is finalized first (errors swallowed).
    void Assign(CIdxSQLite3Statement& other);
    bool IsPrepared() const { return m_pStmt != nullptr; }

    // Binding first resets a statement that a cursor left part-way or at its end.
    // Text is bound as a copy (UTF-8; a null pointer binds NULL).
    void Bind(int param, const char* value);
    void Bind(int param, const QString& value);
    void Bind(int param, int value);
    void Bind(int param, long value);
    void Bind(int param, qint64 value);
    void BindNull(int param);

    // Runs the statement to its end: returns sqlite3_changes and resets it. A
    // statement that yields a row, or fails, is reset and throws with the code of
    // the reset and SQLite's message.
    int ExecSql();
    // ExecSql with utf8 bound to param as text without a copy (a document's text
    // may be megabytes); param is bound to NULL again afterwards, also on a
    // failure, so the statement never refers to the bytes once they are gone.
    int ExecSqlWithText(int param, const QByteArray& utf8);
    // Runs it and returns a cursor on the first row (or done); the cursor does
    // not own the statement. A failure resets it and throws.
    CIdxSQLite3Query Query();
    // sqlite3_reset; clears no bindings.
    void Reset();
    // sqlite3_finalize and forget the handle; nothing when there is none.
    void Finalize();

private:
    void EnsureOpen() const;
    void EnsurePrepared() const;
    void PrepareBind();
    void CheckBind(int rc, const char* what) const;

    sqlite3* m_pDB;
    sqlite3_stmt* m_pStmt;
};
