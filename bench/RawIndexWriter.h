// Fills a new index database the way the index writer does, without a CIndex:
// the index schema, the writer's set-up and prepared statements, every document
// inside one open transaction, a commit after every 301 documents, a merge (a log
// fold that truncates the log) after every 20 commits and once at the end.
// Benchmarks use it to write many documents fast; one thread.
#pragma once

#include <QString>

#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Statement.h"

class CRawIndexWriter {
public:
    // Creates the schema on the open database and begins the first transaction.
    explicit CRawIndexWriter(CIdxSQLite3DB& db);

    // Adds one document (content as MakeIndexContent gives it).
    void Add(qint64 id, const QString& path, const QString& suffix, const QString& content);
    // Merges and commits what is left.
    void Finish();

private:
    void Merge();

    CIdxSQLite3DB& m_db;
    CIdxSQLite3Statement m_file;
    CIdxSQLite3Statement m_ext;
    CIdxSQLite3Statement m_text;
    int m_nDocuments = 0;
};
