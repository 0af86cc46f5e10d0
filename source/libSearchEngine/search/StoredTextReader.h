// Reads what one volume's index stores about its documents besides their
// records: the index's format version, a document's stored text and a snippet
// around the first hits of a pattern.
//
// Stored content of a document: its base name, "\n", then its text (the base
// name alone when the text is empty); GetFileText removes that first line unless
// asked to keep it.
//
// Snippets enclose each hit between kSnippetStartMark and kSnippetEndMark. A
// regular expression (type 4) is matched against the stored text and its first
// match gets up to 60 characters of context on each side; other types ask the
// full-text engine on a connection of the snippet's own. A pattern with a syntax
// error (QueryTranslator.h) gives no snippet and is logged.
//
// Threads: any thread. The version is read under the database mutex (waiting a
// bounded time); the stored text and the database snippet only try the mutex
// and give up at once while a load, flush or merge holds it.
#pragma once

#include <QMutex>
#include <QString>
#include <atomic>

class CIdxSQLite3DB;

// The marks around a hit in a snippet (six characters each).
inline constexpr const char kSnippetStartMark[] = "[[<<<<";
inline constexpr const char kSnippetEndMark[] = ">>>>]]";
// Context kept on each side of a regular-expression hit, in UTF-16 units.
inline constexpr int kRegexSnippetContext = 60;

class CStoredTextReader {
public:
    // dbMutex guards db, the volume's main connection; both outlive the reader.
    // indexFile names the index in log lines.
    CStoredTextReader(QMutex& dbMutex, CIdxSQLite3DB& db, const QString& indexFile);
    CStoredTextReader(const CStoredTextReader&) = delete;
    CStoredTextReader& operator=(const CStoredTextReader&) = delete;

    // The index's format version, 0 when it cannot be read (the next call asks
    // again). Once read it is kept.
    int GetIndexVersion();
    // The stored content of fileId, without its first line unless keepFirstLine
    // (a content whose first line is empty is returned whole). False when the
    // mutex is busy, the connection is closed, or there is no such document.
    bool GetFileText(const qint64& fileId, QString& text, bool keepFirstLine);
    // A snippet of fileId around the hits of pattern, white space simplified;
    // true when it is not empty.
    bool GetSnippet(const qint64& fileId, const QString& pattern, int searchType, QString& snippet);

private:
    bool GetRegexSnippet(const qint64& fileId, const QString& expression, QString& snippet);
    void GetIndexSnippet(const qint64& fileId, const QString& expression, QString& snippet);
    // A read-only clone of the main connection (shared cache), or null when the
    // mutex is busy, the connection is closed or the clone fails.
    CIdxSQLite3DB* CloneConnection();

    QMutex& m_dbMutex;
    CIdxSQLite3DB& m_db;
    const QString m_indexFile;
    std::atomic<int> m_indexVersion{0};
};
