// One connection of the settings store; see the header for the contract.
// Runs on the thread that uses the object (the store serialises its use).
#include "settings/CppSQLite3DB.h"

#include <sqlite3.h>

#include <QVariant>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "settings/CppSQLite3Exception.h"
#include "system/OwnerOnlyFile.h"

namespace {

// A locked database is waited on this long before a call fails with SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 60000;

// Run in this order on every open, read-only opens included, so each one only
// sets connection state that a read-only connection accepts.
constexpr std::array<const char*, 5> kSetUpStatements = {
    "PRAGMA trusted_schema = OFF;",  // the schema may not call functions with side effects
    "PRAGMA foreign_keys = ON;",    "PRAGMA temp_store = MEMORY;",
    "PRAGMA synchronous = FULL;",  // a few small writes; durability beats speed
    "PRAGMA cache_size = -2048;",  // KiB; the store is small
};

struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// SQLite creates a missing file with 0644 and gives its journal and WAL the
// database's mode; creating it empty first keeps every file of the store 0600.
// Failures are left to sqlite3_open_v2, which reports them in its own words.
void CreatePrivateFile(const char* file) {
    if (file == nullptr || file[0] == '\0' || std::strcmp(file, ":memory:") == 0 ||
        std::strncmp(file, "file:", 5) == 0) {
        return;
    }
    CreateOwnerOnlyFile(file);
}

int BindValue(sqlite3_stmt* stmt, int index, const QVariant& value) {
    switch (value.userType()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            return sqlite3_bind_null(stmt, index);
        case QMetaType::Bool:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return sqlite3_bind_int64(stmt, index, value.toLongLong());
        default:
            break;
    }
    const QByteArray utf8 = value.toString().toUtf8();
    return sqlite3_bind_text(stmt, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

}  // namespace

CppSQLite3DB::CppSQLite3DB() : m_pDB(nullptr), m_nBusyTimeoutMs(kBusyTimeoutMs) {}

CppSQLite3DB::~CppSQLite3DB() {
    try {
        Close();
    } catch (const CppSQLite3Exception&) {
        // A destructor must not throw; sqlite3_close_v2 rarely fails at all.
    }
}

bool CppSQLite3DB::Open(const char* file, bool readOnly) {
    Close();
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (!readOnly) {
        CreatePrivateFile(file);
    }
    const int rc = sqlite3_open_v2(file, &m_pDB, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The half-made handle stays in m_pDB; the next Close releases it.
        throw CppSQLite3Exception(rc, sqlite3_errmsg(m_pDB));
    }
    sqlite3_busy_timeout(m_pDB, m_nBusyTimeoutMs);
    return RunSetUp();
}

void CppSQLite3DB::Close() {
    if (m_pDB == nullptr) {
        return;
    }
    // Only pages of an open write transaction can be dirty, and closing rolls
    // such a transaction back anyway, so a failed flush loses nothing committed.
    sqlite3_db_cacheflush(m_pDB);
    const int rc = sqlite3_close_v2(m_pDB);
    if (rc != SQLITE_OK) {
        throw CppSQLite3Exception(rc, "Unable to close database");
    }
    m_pDB = nullptr;
}

void CppSQLite3DB::RequireOpen() const {
    if (m_pDB == nullptr) {
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");
    }
}

int CppSQLite3DB::ExecSqlUtf8(const char* sql) {
    RequireOpen();
    char* error = nullptr;
    const int rc = sqlite3_exec(m_pDB, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string detail = error != nullptr ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw CppSQLite3Exception(rc, detail);
    }
    return sqlite3_changes(m_pDB);
}

int CppSQLite3DB::ExecSql(const QString& sql) {
    return ExecSqlUtf8(sql.toUtf8().constData());
}

int CppSQLite3DB::ExecSql(const QString& sql, const QVariantList& values) {
    StatementPtr stmt(Prepare(sql.toUtf8().constData()));
    BindValues(stmt.get(), values);
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) {
        rc = sqlite3_step(stmt.get());
    }
    if (rc != SQLITE_DONE) {
        const int finalizeRc = sqlite3_finalize(stmt.release());
        throw CppSQLite3Exception(finalizeRc, sqlite3_errmsg(m_pDB));
    }
    stmt.reset();
    return sqlite3_changes(m_pDB);
}

sqlite3_stmt* CppSQLite3DB::Prepare(const char* sql) {
    RequireOpen();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_pDB, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        throw CppSQLite3Exception(rc, sqlite3_errmsg(m_pDB));
    }
    if (stmt == nullptr) {
        // Text holding only blanks or comments compiles to no statement at all.
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Empty statement");
    }
    return stmt;
}

CppSQLite3Query CppSQLite3DB::QueryUtf8(const char* sql) {
    RequireOpen();
    return FirstStep(Prepare(sql));
}

CppSQLite3Query CppSQLite3DB::Query(const QString& sql) {
    return QueryUtf8(sql.toUtf8().constData());
}

CppSQLite3Query CppSQLite3DB::Query(const QString& sql, const QVariantList& values) {
    StatementPtr stmt(Prepare(sql.toUtf8().constData()));
    BindValues(stmt.get(), values);
    return FirstStep(stmt.release());
}

bool CppSQLite3DB::RunSetUp() {
    for (const char* statement : kSetUpStatements) {
        ExecSqlUtf8(statement);
    }
    return true;
}

// Binds values[k] to parameter k + 1. On failure it throws; the caller's
// StatementPtr then finalizes the statement (after the message was taken).
void CppSQLite3DB::BindValues(sqlite3_stmt* stmt, const QVariantList& values) {
    for (int k = 0; k < values.size(); ++k) {
        const int rc = BindValue(stmt, k + 1, values[k]);
        if (rc != SQLITE_OK) {
            throw CppSQLite3Exception(rc, sqlite3_errmsg(m_pDB));
        }
    }
}

// Takes ownership of stmt: either a query that owns it, or finalized and thrown.
CppSQLite3Query CppSQLite3DB::FirstStep(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        return CppSQLite3Query(m_pDB, stmt, rc == SQLITE_DONE, true);
    }
    const int finalizeRc = sqlite3_finalize(stmt);
    throw CppSQLite3Exception(finalizeRc, sqlite3_errmsg(m_pDB));
}
