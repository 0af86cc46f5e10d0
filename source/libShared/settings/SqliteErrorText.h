// The message of the database wrappers' exceptions: "<code name>[<code>]: <detail>",
// formatted once with SQLite's own printf so the text is alike in every program,
// owned and freed with sqlite3_free. A copy formats its own copy of the text.
// Plain value type; safe to throw across threads inside an exception.
#pragma once

class CSqliteErrorText {
public:
    // detail may be null (an empty detail).
    CSqliteErrorText(const char* codeName, int code, const char* detail);
    CSqliteErrorText(const CSqliteErrorText& other);
    CSqliteErrorText& operator=(const CSqliteErrorText& other);
    ~CSqliteErrorText();

    // Never null (empty only when memory ran out); valid as long as this object.
    const char* Get() const;

private:
    char* m_szText;  // from sqlite3_mprintf, freed with sqlite3_free
};
