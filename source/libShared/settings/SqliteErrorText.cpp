// Formats and owns a database exception's message (see SqliteErrorText.h).
#include "settings/SqliteErrorText.h"

#include <sqlite3.h>

namespace {

// sqlite3_mprintf returns null only when memory is exhausted; an empty static
// text then stands in so Get() never returns null.
const char* OrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

CSqliteErrorText::CSqliteErrorText(const char* codeName, int code, const char* detail)
    : m_szText(sqlite3_mprintf("%s[%d]: %s", codeName, code, OrEmpty(detail))) {}

CSqliteErrorText::CSqliteErrorText(const CSqliteErrorText& other)
    : m_szText(sqlite3_mprintf("%s", other.Get())) {}

CSqliteErrorText& CSqliteErrorText::operator=(const CSqliteErrorText& other) {
    if (this == &other) {
        return *this;
    }
    char* copy = sqlite3_mprintf("%s", other.Get());
    sqlite3_free(m_szText);
    m_szText = copy;
    return *this;
}

CSqliteErrorText::~CSqliteErrorText() {
    sqlite3_free(m_szText);
}

const char* CSqliteErrorText::Get() const {
    return OrEmpty(m_szText);
}
