// Creation, version reading and upgrade steps of the index databases; the schema
// and statement texts are described in the header.
#include "store/IndexSchema.h"

#include <QString>

#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"

namespace {

// The seven statements that make the tables; the two version rows follow.
const char* const kCreateTables[] = {
    "CREATE TABLE IndexVersion(name TEXT PRIMARY KEY, version INTEGER NOT NULL)",
    "CREATE TABLE FileStat(id INTEGER PRIMARY KEY, mtime INTEGER NOT NULL, "
    "size INTEGER NOT NULL, path TEXT NOT NULL, parent INTEGER, item INTEGER, "
    "present INTEGER NOT NULL DEFAULT 1)",
    "CREATE INDEX FileStatPath ON FileStat(path)",
    "CREATE TABLE FileExt(id INTEGER PRIMARY KEY, ext TEXT NOT NULL)",
    "CREATE INDEX FileExtExt ON FileExt(ext)",
    kSqlCreateFileText,
    "CREATE TRIGGER FileStatDeleted AFTER DELETE ON FileStat BEGIN "
    "DELETE FROM FileExt WHERE id = old.id; "
    "DELETE FROM FileText WHERE docid = old.id; END",
};
// A part's name and its version.
const char kRecordPartVersion[] =
    "INSERT OR REPLACE INTO IndexVersion(name, version) VALUES(?1, ?2)";
// The index's own version.
const char kRecordVersion[] =
    "INSERT OR REPLACE INTO IndexVersion(name, version) VALUES('Index', ?1)";

// Step A: the full-text table of this format (kSqlCreateFileText, kept when an
// interrupted earlier run made it), filled from the stored texts of the old format.
const char kStepAQuery[] = "SELECT id, text FROM FileData";
// file id, content; the suffix comes from the document's FileExt row
const char kStepAInsert[] =
    "INSERT OR REPLACE INTO FileText(docid, ext, content) "
    "VALUES(?1, (SELECT ext FROM FileExt WHERE id = ?1), ?2)";
// Step B: the old format's tables go.
const char* const kStepBDrops[] = {
    "DROP TABLE IF EXISTS FileIndex",
    "DROP TABLE IF EXISTS FileData",
};

void RecordPartVersion(CIdxSQLite3DB& db, const char* part, int version) {
    CIdxSQLite3Statement statement = db.PrepareStatement(kRecordPartVersion);
    statement.Bind(1, part);
    statement.Bind(2, version);
    statement.ExecSql();
}

void RecordVersion(CIdxSQLite3DB& db, int version) {
    CIdxSQLite3Statement statement = db.PrepareStatement(kRecordVersion);
    statement.Bind(1, version);
    statement.ExecSql();
}

// Runs body inside one transaction; a failure rolls it back and is rethrown.
template <typename Body>
void InTransaction(CIdxSQLite3DB& db, Body body) {
    db.ExecSql(kSqlBegin);
    try {
        body();
        db.ExecSql(kSqlCommit);
    } catch (const CIdxSQLite3Exception&) {
        try {
            db.ExecSql(kSqlRollback);
        } catch (const CIdxSQLite3Exception&) {
            // The first failure is the one reported; a transaction SQLite has
            // already rolled back cannot be rolled back again.
        }
        throw;
    }
}

}  // namespace

void CreateIndexSchema(CIdxSQLite3DB& db) {
    InTransaction(db, [&db] {
        for (const char* sql : kCreateTables) {
            db.ExecSql(sql);
        }
        RecordPartVersion(db, kIndexVersionName, kIndexFormatVersion);
        RecordPartVersion(db, kFileTextVersionName, kIndexFormatVersion);
    });
}

int ReadIndexVersion(CIdxSQLite3DB& db) {
    CIdxSQLite3Query query = db.Query(kSqlVersionQuery);
    if (query.IsDone()) {
        return -1;
    }
    bool isNumber = false;
    const int version = QString::fromUtf8(query.TextValue(0, "")).toInt(&isNumber);
    return isNumber ? version : -1;
}

void RunUpgradeStepA(CIdxSQLite3DB& db) {
    db.ExecSql(kSqlCreateFileText);
    CIdxSQLite3Statement insert = db.PrepareStatement(kStepAInsert);
    CIdxSQLite3Query rows = db.Query(kStepAQuery);
    while (!rows.IsDone()) {
        InTransaction(db, [&] {
            for (int n = 0; n < kUpgradeBatchRows && !rows.IsDone(); ++n) {
                insert.Bind(1, rows.Int64Value(0));
                insert.Bind(2, rows.TextValue(1, ""));
                insert.ExecSql();
                rows.Step();
            }
        });
    }
    rows.Finalize();
    RecordVersion(db, kVersionAfterStepA);
}

void RunUpgradeStepB(CIdxSQLite3DB& db) {
    InTransaction(db, [&db] {
        for (const char* sql : kStepBDrops) {
            db.ExecSql(sql);
        }
        RecordVersion(db, kVersionAfterStepB);
        RecordPartVersion(db, kFileTextVersionName, kVersionAfterStepB);
    });
}

bool UpgradeIndexFormat(CIdxSQLite3DB& db, int version) {
    if (version < kOldestReadableVersion) {
        return false;
    }
    if (version <= kVersionAfterStepA) {
        RunUpgradeStepA(db);
    }
    if (version < kVersionAfterStepB) {
        RunUpgradeStepB(db);
    }
    return true;
}
