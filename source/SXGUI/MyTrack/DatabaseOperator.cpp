// The history store; see the header for the file and its contract.
// User-interface thread.
#include "MyTrack/DatabaseOperator.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QVariant>

#include "MyTrack/HistorySalvage.h"
#include "core/AppPath.h"
#include "log/Logger.h"
#include "settings/CppSQLite3DB.h"
#include "settings/CppSQLite3Exception.h"
#include "settings/CppSQLite3Query.h"

namespace {

// Keeps the search history in a SQLite file and rebuilds that file when it turns out damaged. The
// constructor settles the path and makes the tables; later calls each open a local connection, run
// their statements and report success as a bool. The two reading methods share ReadRows, which
// hands a failure to RecoverIfDamaged and then reads once more. Recovery puts a new file under the
// same path, so a connection opened earlier has to be closed before it starts. Inserts and deletes
// report a failure without trying recovery.
constexpr char kFileName[] = "history.db";

// Ties the name looked up in sqlite_master to its statement. IF NOT EXISTS lets recovery run the
// statements without a lookup first.
struct TableSchema {
    const char* name;
    const char* create;
};

// In the order they are made at start-up.
constexpr TableSchema kTables[] = {
    {"history",
     "CREATE TABLE IF NOT EXISTS history (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
     "SEARCHWORDS TEXT NOT NULL, TIME INTEGER NOT NULL, NAME TEXT NOT NULL, "
     "PATH TEXT NOT NULL)"},
    {"tag",
     "CREATE TABLE IF NOT EXISTS tag (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
     "NAME TEXT NOT NULL, COMMENT TEXT NOT NULL)"},
    {"bookmark",
     "CREATE TABLE IF NOT EXISTS bookmark (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
     "DIRECTORY TEXT NOT NULL, NAME TEXT NOT NULL, PATH TEXT NOT NULL)"},
};

// The column order is a contract: RowOf copies columns 0 to 4 by position, and readers of a row
// index it the same way.
constexpr char kSelectAll[] = "SELECT ID, SEARCHWORDS, TIME, NAME, PATH FROM history ORDER BY ID";
constexpr char kSelectLast[] =
    "SELECT ID, SEARCHWORDS, TIME, NAME, PATH FROM history ORDER BY ID DESC LIMIT 1";
constexpr char kDelete[] = "DELETE FROM history WHERE ID = ?";

void LogFailure(const char* what, const CppSQLite3Exception& error) {
    SX_LOG(QString::fromLatin1(what).arg(QString::fromUtf8(error.ErrorMessage())));
}

// SQLite puts the primary result code in the low byte and details above it: 267, a corrupt virtual
// table, masks to 11, SQLITE_CORRUPT. Other errors, such as a locked file or a full disk, must
// answer false, or a sound history would be set aside.
bool IsDamage(const CppSQLite3Exception& error) {
    const int primary = error.ErrorCode() & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace

CDatabaseOperator::CDatabaseOperator() {
    if (!Init()) {
        SX_LOG(QStringLiteral("Failed to initialize history DB."));
    }
}

CDatabaseOperator::~CDatabaseOperator() = default;

// m_path is set before the first step that can fail, so later operations have a path to open even
// when this returns false.
bool CDatabaseOperator::Init() {
    m_path = GetPrivatePath(QString::fromLatin1(kFileName));
    CppSQLite3DB db;
    try {
        db.Open(m_path.toUtf8().constData(), false);
    } catch (const CppSQLite3Exception& error) {
        db.Close();
        // The set-up statements already read the file: one that is no database
        // fails here.
        return RecoverIfDamaged(error);
    }
    return CreateTables(db);
}

bool CDatabaseOperator::Open(CppSQLite3DB& db) {
    try {
        db.Open(m_path.toUtf8().constData(), false);
        return true;
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

// Stops at the first failure. Recovery makes all three tables itself, so its result stands for the
// whole loop and the remaining entries are not visited.
bool CDatabaseOperator::CreateTables(CppSQLite3DB& db) {
    for (const TableSchema& table : kTables) {
        const QString name = QString::fromLatin1(table.name);
        if (TableExists(db, name)) {
            continue;
        }
        try {
            CreateTable(db, name);
        } catch (const CppSQLite3Exception& error) {
            LogFailure("Failed to create history table: %1", error);
            db.Close();
            // A file that is no database, or a damaged one, makes way for a new one.
            return RecoverIfDamaged(error);
        }
    }
    return true;
}

bool CDatabaseOperator::TableExists(CppSQLite3DB& db, const QString& table) {
    try {
        auto query = db.Query(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"),
            {table});
        return !query.IsDone();
    } catch (const CppSQLite3Exception&) {
        return false;
    }
}

// Throws what SQLite reports; any name but the three tables makes nothing.
bool CDatabaseOperator::CreateTable(CppSQLite3DB& db, const QString& table) {
    for (const TableSchema& schema : kTables) {
        if (table == QLatin1String(schema.name)) {
            db.ExecSqlUtf8(schema.create);
            return true;
        }
    }
    return false;
}

bool CDatabaseOperator::InsertHistory(const QString& searchWords, const QString& name,
                                      const QString& path) {
    CppSQLite3DB db;
    if (!Open(db)) {
        return false;
    }
    try {
        db.ExecSql(QStringLiteral("INSERT INTO history (SEARCHWORDS, TIME, NAME, PATH) "
                                  "VALUES (?, ?, ?, ?)"),
                   {searchWords, QDateTime::currentSecsSinceEpoch(), name, path});
        return true;
    } catch (const CppSQLite3Exception& error) {
        LogFailure("Failed to insert history: %1", error);
        return false;
    }
}

bool CDatabaseOperator::DeleteHistory(int id) {
    return DeleteHistories({id});
}

// An empty list commits an empty transaction and returns true; an ID given twice matches no row
// the second time, which is no error. The first statement that fails skips COMMIT, so no deletion
// is kept.
bool CDatabaseOperator::DeleteHistories(const QVector<int>& ids) {
    CppSQLite3DB db;
    if (!Open(db)) {
        return false;
    }
    try {
        // One commit for the lot: a group of thousands clears in one sync.
        db.ExecSqlUtf8("BEGIN IMMEDIATE");
        for (const int id : ids) {
            db.ExecSql(QString::fromLatin1(kDelete), {id});
        }
        db.ExecSqlUtf8("COMMIT");
        return true;
    } catch (const CppSQLite3Exception& error) {
        // Closing the connection rolls the open transaction back.
        LogFailure("Failed to delete history: %1", error);
        return false;
    }
}

bool CDatabaseOperator::GetHistory(HistoryRows& rows) {
    return ReadRows(kSelectAll, rows, true);
}

bool CDatabaseOperator::GetLastHistory(HistoryRows& rows) {
    return ReadRows(kSelectLast, rows, true);
}

bool CDatabaseOperator::ReadRows(const char* sql, HistoryRows& rows, bool recover) {
    CppSQLite3DB db;
    if (!Open(db)) {
        return false;
    }
    try {
        // Rows collect here first and reach the caller after the last Step succeeded; a failure at
        // row 500 leaves the caller's list as it was.
        HistoryRows read;
        for (auto query = db.QueryUtf8(sql); !query.IsDone(); query.Step()) {
            read.append(RowOf(query));
        }
        rows += read;
        return true;
    } catch (const CppSQLite3Exception& error) {
        LogFailure("Failed to get history: %1", error);
        // The connection must let go of the file before it is renamed. The second read passes
        // false, which ends the recursion after one retry even if the new file fails too.
        db.Close();
        // A damaged file gives way to what could be saved of it, read once more.
        return recover && RecoverIfDamaged(error) && ReadRows(sql, rows, false);
    }
}

QVector<QString> CDatabaseOperator::RowOf(const CppSQLite3Query& query) {
    QVector<QString> row;
    row.reserve(5);
    for (int column = 0; column < 5; ++column) {
        row.append(QString::fromUtf8(query.TextValue(column)));
    }
    return row;
}

bool CDatabaseOperator::RecoverIfDamaged(const CppSQLite3Exception& error) {
    if (!IsDamage(error)) {
        return false;
    }
    // Reading comes before the rename, while m_path still names the damaged file. Afterwards the
    // same path belongs to the new one.
    const HistoryRows kept = ReadReadableHistory(m_path);
    const QString aside = SetAsideDamagedFile(m_path);
    if (aside.isEmpty()) {
        return false;
    }
    CppSQLite3DB db;
    if (!Open(db)) {
        return false;
    }
    try {
        for (const TableSchema& table : kTables) {
            db.ExecSqlUtf8(table.create);
        }
        db.ExecSqlUtf8("BEGIN IMMEDIATE");
        // ID and TIME arrive as decimal text and are bound as integers again: "7" goes in as 7.
        for (const QVector<QString>& row : kept) {
            // Each keeps its ID, so AUTOINCREMENT goes on above the highest one.
            db.ExecSql(QStringLiteral("INSERT INTO history (ID, SEARCHWORDS, TIME, NAME, PATH) "
                                      "VALUES (?, ?, ?, ?, ?)"),
                       {row[0].toLongLong(), row[1], row[2].toLongLong(), row[3], row[4]});
        }
        db.ExecSqlUtf8("COMMIT");
    } catch (const CppSQLite3Exception& failure) {
        LogFailure("Failed to create history table: %1", failure);
        return false;
    }
    SX_LOG(QStringLiteral("The damaged history file was kept as %1; %2 records were saved.")
               .arg(aside, QString::number(kept.size())));
    return true;
}
