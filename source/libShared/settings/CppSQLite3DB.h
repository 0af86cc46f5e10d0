// One SQLite connection to the settings and file-type store. Every failure is
// thrown as CppSQLite3Exception; a locked database is waited on for up to 60 s;
// every open runs the same fixed set-up statements (all accepted read-only).
// Values always travel as bound parameters, never inside the statement text.
// No locks: one thread at a time per object (the settings store serialises it);
// separate objects on the same file may live in several threads and processes.
#pragma once

#include <QString>
#include <QVariantList>

#include "settings/CppSQLite3Query.h"

struct sqlite3;
struct sqlite3_stmt;

class CppSQLite3DB {
public:
    CppSQLite3DB();
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
    // Closes the connection, swallowing any error.
    virtual ~CppSQLite3DB();

    // Closes an open connection first, then opens the file read-only, or
    // read-write and created when missing (a new file gets mode 0600); sets the
    // busy time-out and runs RunSetUp. Returns true; failures throw. After a
    // failed sqlite3_open_v2 the half-made handle stays until the next Close.
    bool Open(const char* file, bool readOnly);
    // Nothing when not open; else flushes the cache and closes. A failed close
    // throws (code of sqlite3_close_v2, "Unable to close database") and stays open.
    void Close();
    bool IsOpen() const { return m_pDB != nullptr; }
    // Throws 1000 "Database not open" when there is no connection.
    void RequireOpen() const;

    // Runs statement text without rows; returns sqlite3_changes.
    int ExecSqlUtf8(const char* sql);
    int ExecSql(const QString& sql);
    // Prepares the statement, binds values[k] to parameter k + 1, steps it to the
    // end and returns sqlite3_changes. Binding: an invalid QVariant() or a
    // nullptr value is NULL; bool and integer types are 64-bit integers; every
    // other value (a null QString too) is text, its UTF-8 bytes.
    int ExecSql(const QString& sql, const QVariantList& values);

    // sqlite3_prepare_v2 of the whole text; the caller finalizes the handle.
    sqlite3_stmt* Prepare(const char* sql);

    // A query positioned on its first row (or at its end when there is none).
    CppSQLite3Query QueryUtf8(const char* sql);
    CppSQLite3Query Query(const QString& sql);
    // As Query, with values bound as ExecSql binds them.
    CppSQLite3Query Query(const QString& sql, const QVariantList& values);

    // The fixed connection set-up; returns true, a failing statement throws.
    bool RunSetUp();

private:
    void BindValues(sqlite3_stmt* stmt, const QVariantList& values);
    CppSQLite3Query FirstStep(sqlite3_stmt* stmt);

    sqlite3* m_pDB;
    int m_nBusyTimeoutMs;
};
