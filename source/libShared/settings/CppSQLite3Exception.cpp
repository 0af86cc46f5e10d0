// Formats the wrapper's error message once with SQLite's own printf, so the text
// is the same in every program that carries the settings store.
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

// sqlite3_mprintf returns null only when memory is exhausted; an empty
// static text then stands in so ErrorMessage() never returns null.
const char* OrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

CppSQLite3Exception::CppSQLite3Exception(int errorCode, const std::string& detail)
    : m_nErrorCode(errorCode),
      m_szErrorMessage(
          sqlite3_mprintf("%s[%d]: %s", CodeName(errorCode), errorCode, detail.c_str())) {}

CppSQLite3Exception::CppSQLite3Exception(const CppSQLite3Exception& other)
    : m_nErrorCode(other.m_nErrorCode),
      m_szErrorMessage(sqlite3_mprintf("%s", other.ErrorMessage())) {}

CppSQLite3Exception& CppSQLite3Exception::operator=(const CppSQLite3Exception& other) {
    if (this == &other) {
        return *this;
    }
    char* copy = sqlite3_mprintf("%s", other.ErrorMessage());
    sqlite3_free(m_szErrorMessage);
    m_szErrorMessage = copy;
    m_nErrorCode = other.m_nErrorCode;
    return *this;
}

CppSQLite3Exception::~CppSQLite3Exception() {
    sqlite3_free(m_szErrorMessage);
}

const char* CppSQLite3Exception::ErrorMessage() const {
    return OrEmpty(m_szErrorMessage);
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
