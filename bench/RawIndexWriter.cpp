// The writer's statement sequence for benchmarks.
#include "RawIndexWriter.h"

#include "store/IndexSchema.h"

namespace {
constexpr int kBatchDocs = 301;  // the writer commits its 301st write without waiting
constexpr int kCommitsPerMerge = 20;
constexpr qint64 kModifyTime = 1700000000;
}  // namespace

// The tables must exist before the inserts are prepared, since SQLite compiles a statement against
// the current schema.
CRawIndexWriter::CRawIndexWriter(CIdxSQLite3DB& db) : m_db(db) {
    CreateIndexSchema(m_db);
    m_db.ExecSql(kSqlWriterSetUp);
    m_file = m_db.PrepareStatement(kSqlInsertFile);
    m_ext = m_db.PrepareStatement(kSqlInsertExt);
    m_text = m_db.PrepareStatement(kSqlInsertText);
    m_db.ExecSql(kSqlBegin);
}

void CRawIndexWriter::Add(qint64 id, const QString& path, const QString& suffix,
                          const QString& content) {
    m_file.Bind(1, id);
    m_file.Bind(2, kModifyTime);
    // This counts UTF-16 code units, not bytes on disk.
    m_file.Bind(3, qint64(content.size()));
    m_file.Bind(4, path);
    m_file.BindNull(5);
    m_file.BindNull(6);
    m_file.ExecSql();
    m_ext.Bind(1, id);
    m_ext.Bind(2, suffix);
    m_ext.ExecSql();
    m_text.Bind(1, id);
    m_text.Bind(2, suffix);
    m_text.Bind(3, content);
    m_text.ExecSql();
    if (++m_nDocuments % kBatchDocs != 0) {
        return;
    }
    m_db.ExecSql(kSqlCommit);
    m_db.ExecSql(kSqlBegin);
    // The count is a multiple of 301 here, so the division is exact: 6020 / 301 = 20 merges, 301 /
    // 301 = 1 does not.
    if ((m_nDocuments / kBatchDocs) % kCommitsPerMerge == 0) {
        Merge();
    }
}

// Documents added since the last full batch are committed only here. No transaction is begun
// afterwards, so no Add may follow.
void CRawIndexWriter::Finish() {
    Merge();
    m_db.ExecSql(kSqlCommit);
}

// Both callers arrive with a transaction open and need one open on return: Add goes on inserting,
// Finish commits.
void CRawIndexWriter::Merge() {
    m_db.ExecSql(kSqlMergeBegin);
    m_db.Query(kSqlMergeAlone);
    m_db.ExecSql(kSqlMergeEnd);
}
