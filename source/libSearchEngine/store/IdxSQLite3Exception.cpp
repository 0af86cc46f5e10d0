// The index wrapper's exception; its message is formatted once by CSqliteErrorText.
// The names of SQLite's codes are those of the settings wrapper's table; only the
// wrapper's own code has a name of its own here.
#include "store/IdxSQLite3Exception.h"

#include <sqlite3.h>

#include "settings/CppSQLite3Exception.h"

CIdxSQLite3Exception::CIdxSQLite3Exception(int rawCode, const char* detail, bool freeDetail)
    : m_nCode(rawCode + CIDXSQLITE_CODE_OFFSET), m_message(CodeName(rawCode), rawCode, detail) {
    if (freeDetail) {
        sqlite3_free(const_cast<char*>(detail));
    }
}

int CIdxSQLite3Exception::RawCode() const {
    return m_nCode - CIDXSQLITE_CODE_OFFSET;
}

const char* CIdxSQLite3Exception::Message() const {
    return m_message.Get();
}

const char* CIdxSQLite3Exception::CodeName(int rawCode) {
    if (rawCode == CIDXSQLITE_ERROR) {
        return "CIDXSQLITE_ERROR";
    }
    return CppSQLite3Exception::CodeName(rawCode);
}
