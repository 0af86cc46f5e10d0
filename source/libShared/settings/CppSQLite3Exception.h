// The only error type of the settings database wrapper: an SQLite result code
// (or 1000 for a fault the wrapper finds itself) and the message
// "<code name>[<code>]: <detail>", formatted once at construction.
// Plain value type; safe to throw across threads, holds no connection.
#pragma once

#include <string>

#include "settings/SqliteErrorText.h"

// Code the wrapper uses for faults it detects itself; named "CPPSQLITE_ERROR".
inline constexpr int CPPSQLITE_ERROR = 1000;

class CppSQLite3Exception {
public:
    CppSQLite3Exception(int errorCode, const std::string& detail);
    CppSQLite3Exception(const CppSQLite3Exception& other) = default;
    CppSQLite3Exception& operator=(const CppSQLite3Exception& other) = default;
    virtual ~CppSQLite3Exception() = default;

    int ErrorCode() const { return m_nErrorCode; }
    // Never null; valid as long as the exception lives.
    const char* ErrorMessage() const;

    // Name of a code for the message: SQLite's primary codes 0..25, 100 and 101
    // as SQLite spells them, 1000 as "CPPSQLITE_ERROR", anything else
    // (26 and every extended code included) "UNKNOWN_ERROR".
    static const char* CodeName(int errorCode);

private:
    int m_nErrorCode;
    CSqliteErrorText m_errorMessage;
};
