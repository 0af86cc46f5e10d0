// Formats the index wrapper's error message once with SQLite's own printf. The
// names of SQLite's codes are those of the settings wrapper's table; only the
// wrapper's own code has a name of its own here.
#include "store/IdxSQLite3Exception.h"

#include <sqlite3.h>

#include "settings/CppSQLite3Exception.h"

namespace {

// sqlite3_mprintf returns null only when memory is exhausted; an empty static
// text then stands in so Message() never returns null.
const char* OrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

CIdxSQLite3Exception::CIdxSQLite3Exception(int rawCode, const char* detail, bool freeDetail)
    : m_nCode(rawCode + CIDXSQLITE_CODE_OFFSET),
      m_szMessage(sqlite3_mprintf("%s[%d]: %s", CodeName(rawCode), rawCode, OrEmpty(detail))) {
    if (freeDetail) {
        sqlite3_free(const_cast<char*>(detail));
    }
}

CIdxSQLite3Exception::CIdxSQLite3Exception(const CIdxSQLite3Exception& other)
    : m_nCode(other.m_nCode), m_szMessage(sqlite3_mprintf("%s", other.Message())) {}

CIdxSQLite3Exception& CIdxSQLite3Exception::operator=(const CIdxSQLite3Exception& other) {
    if (this == &other) {
        return *this;
    }
    char* copy = sqlite3_mprintf("%s", other.Message());
    sqlite3_free(m_szMessage);
    m_szMessage = copy;
    m_nCode = other.m_nCode;
    return *this;
}

CIdxSQLite3Exception::~CIdxSQLite3Exception() {
    sqlite3_free(m_szMessage);
}

int CIdxSQLite3Exception::RawCode() const {
    return m_nCode - CIDXSQLITE_CODE_OFFSET;
}

const char* CIdxSQLite3Exception::Message() const {
    return OrEmpty(m_szMessage);
}

const char* CIdxSQLite3Exception::CodeName(int rawCode) {
    if (rawCode == CIDXSQLITE_ERROR) {
        return "CIDXSQLITE_ERROR";
    }
    return CppSQLite3Exception::CodeName(rawCode);
}
