// The one failure type of the index database wrapper (CIdxSQLite3DB and its
// statements and cursors). Code() is the SQLite result code plus 1000; faults the
// wrapper finds itself use CIDXSQLITE_ERROR (1000), so they are stored as 2000.
// Message() is "<code name>[<raw code>]: <detail>", formatted once at
// construction with SQLite's formatter, where the raw code is the code without
// the 1000 and the detail is SQLite's error text or the wrapper's own text.
// Plain value type; may be thrown across threads, holds no connection.
#pragma once

#include "settings/SqliteErrorText.h"

// Code the wrapper uses for faults it detects itself ("CIDXSQLITE_ERROR").
inline constexpr int CIDXSQLITE_ERROR = 1000;
// Added to every raw code before it is stored.
inline constexpr int CIDXSQLITE_CODE_OFFSET = 1000;

class CIdxSQLite3Exception {
public:
    // rawCode is an SQLite result code or CIDXSQLITE_ERROR; detail may be null.
    // With freeDetail set the detail was allocated by SQLite (sqlite3_exec's
    // error text) and is freed here once it has been copied into the message.
    CIdxSQLite3Exception(int rawCode, const char* detail, bool freeDetail = false);
    CIdxSQLite3Exception(const CIdxSQLite3Exception& other) = default;
    CIdxSQLite3Exception& operator=(const CIdxSQLite3Exception& other) = default;
    virtual ~CIdxSQLite3Exception() = default;

    // The stored code: SQLite's code + 1000.
    int Code() const { return m_nCode; }
    // The raw code again: SQLite's code, or CIDXSQLITE_ERROR.
    int RawCode() const;
    // Never null; valid as long as the exception lives.
    const char* Message() const;

    // Name of a raw code: SQLite's primary codes 0..25, 100 and 101 as SQLite
    // spells them, 1000 "CIDXSQLITE_ERROR", anything else "UNKNOWN_ERROR".
    static const char* CodeName(int rawCode);

private:
    int m_nCode;
    CSqliteErrorText m_message;
};
