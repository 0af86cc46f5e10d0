// A small in-memory search index for query tests: FileStat(path), FileExt(ext) and the
// index's own FileText full-text table (tokenizer "sxm"), on a connection with the
// tokenizers and SQL functions registered as on every index connection. Find() runs
// one statement the way a search does: the translated expression and the filter
// conditions put into the statement's text, so a test sees which documents a query
// and its filters select and that no input reshapes the statement.
#pragma once

#include <sqlite3.h>

#include <QString>
#include <QStringList>
#include <memory>

namespace sxtest {

class SearchTable {
public:
    SearchTable();

    // Adds a document; its extension is the lower-case suffix of path.
    void Add(const QString& path, const QString& content);

    // Paths (sorted) of the documents matching expression and passing the folder and
    // name conditions and the extension list ("*" for every extension). The
    // extension list goes into the text as SqlQuote(list), or bound with bindExt.
    // Returns false with error set when the statement fails or is not one statement.
    bool Find(const QString& expression, const QString& folder, const QString& name,
              const QString& ext, QStringList& paths, QString& error, bool bindExt = false);

    // Like Find without filters; a failure returns {"<error>"}.
    QStringList Match(const QString& expression);

    sqlite3* db() const { return m_db.get(); }

private:
    struct Closer {
        void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
    };
    void Exec(const char* sql);

    std::unique_ptr<sqlite3, Closer> m_db;
    qint64 m_nextId = 1;
};

}  // namespace sxtest
