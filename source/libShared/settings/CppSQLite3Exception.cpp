// The settings wrapper's exception: names SQLite's codes for the message, which
// CSqliteErrorText formats once with SQLite's own printf.
#include "settings/CppSQLite3Exception.h"

#include <sqlite3.h>

#include <array>

namespace {

// SQLite's primary result codes 0..25 in order, as SQLite spells them.
constexpr std::array<const char*, 26> kPrimaryNames = {
    "SQLITE_OK",       "SQLITE_ERROR",   "SQLITE_INTERNAL", "SQLITE_PERM",     "SQLITE_ABORT",
    "SQLITE_BUSY",     "SQLITE_LOCKED",  "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
    "SQLITE_IOERR",    "SQLITE_CORRUPT", "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN",
    "SQLITE_PROTOCOL", "SQLITE_EMPTY",   "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
    "SQLITE_MISMATCH", "SQLITE_MISUSE",  "SQLITE_NOLFS",    "SQLITE_AUTH",     "SQLITE_FORMAT",
    "SQLITE_RANGE"};

}  // namespace

CppSQLite3Exception::CppSQLite3Exception(int errorCode, const std::string& detail)
    : m_nErrorCode(errorCode), m_errorMessage(CodeName(errorCode), errorCode, detail.c_str()) {}

const char* CppSQLite3Exception::ErrorMessage() const {
    return m_errorMessage.Get();
}

const char* CppSQLite3Exception::CodeName(int errorCode) {
    if (errorCode >= 0 && errorCode < static_cast<int>(kPrimaryNames.size())) {
        return kPrimaryNames[static_cast<size_t>(errorCode)];
    }
    switch (errorCode) {
        case SQLITE_ROW:
            return "SQLITE_ROW";
        case SQLITE_DONE:
            return "SQLITE_DONE";
        case CPPSQLITE_ERROR:
            return "CPPSQLITE_ERROR";
        default:
            return "UNKNOWN_ERROR";
    }
}
