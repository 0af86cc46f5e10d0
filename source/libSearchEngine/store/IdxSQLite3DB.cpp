// One index database connection; see the header for the open sequence and the
// set-up modes.
#include "store/IdxSQLite3DB.h"

#include <sqlite3.h>

#include <memory>

#include "log/Logger.h"
#include "store/IdxSQLite3Exception.h"
#include "store/SqlFunctions.h"
#include "store/cipher/CipherVfs.h"
#include "tokenize/TokenizerRegistry.h"

namespace {

// Every connection: temporary tables and indexes never reach a file (they would
// hold plaintext), no memory mapping (it would hand SQLite the raw pages), and
// deleted content overwritten.
const char* const kCommonSetUp[] = {
    "PRAGMA temp_store=MEMORY;",
    "PRAGMA mmap_size=0;",
    "PRAGMA secure_delete=ON;",
};
// Work databases without a key hold nothing that must survive a crash.
const char* const kWithoutKeySetUp[] = {
    "PRAGMA synchronous=OFF;",
    "PRAGMA cache_size=-8192;",
};
// Index connections. The log must be chosen first on a new database (the cipher
// VFS refuses other journals). NORMAL keeps every committed transaction when the
// process is killed; the log is folded by the writer's merges; a merge truncates
// a log above 64 MiB.
const char* const kIndexSetUp[] = {
    "PRAGMA journal_mode=WAL;",
    "PRAGMA synchronous=NORMAL;",
    "PRAGMA cache_size=-16384;",
    "PRAGMA journal_size_limit=67108864;",
};
// Process-wide cap of SQLite's heap use once an index connection exists.
constexpr sqlite3_int64 kIndexSoftHeapLimit = 268435456;  // 256 MiB
constexpr int kBusyTimeoutMs = 60000;  // lock waits are absorbed here, not by callers

int OpenFlags(bool readOnly, bool sharedCache) {
    // One thread at a time per connection: the settings store has already
    // started SQLite, so the process-wide threading mode can no longer change.
    int flags = SQLITE_OPEN_NOMUTEX;
    if (!readOnly) {
        return flags | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    }
    flags |= SQLITE_OPEN_READONLY;
    return sharedCache ? flags | SQLITE_OPEN_SHAREDCACHE : flags;
}

}  // namespace

CIdxSQLite3DB::CIdxSQLite3DB()
    : m_pDB(nullptr),
      m_bReadOnly(true),
      m_bSharedCache(true),
      m_nSetupMode(SETUP_WITHOUT_KEY),
      m_nBusyTimeoutMs(kBusyTimeoutMs) {}

CIdxSQLite3DB::~CIdxSQLite3DB() {
    try {
        Close();
    } catch (const CIdxSQLite3Exception&) {
        // A destructor never throws; sqlite3_close_v2 frees the handle once its
        // last statement is finalized.
    }
}

bool CIdxSQLite3DB::Open(const char* file, bool readOnly, const QByteArray& key, bool sharedCache) {
    Close();
    m_bReadOnly = readOnly;
    m_bSharedCache = sharedCache;
    OpenHandle(file, readOnly, sharedCache, !key.isEmpty());
    if (!key.isEmpty()) {
        ApplyKey(key);
    }
    m_strFileName = file;
    // The key of this open, so Reopen and Clone open the same way.
    m_key = key;
    RegisterModules();
    sqlite3_busy_timeout(m_pDB, m_nBusyTimeoutMs);
    return true;
}

void CIdxSQLite3DB::OpenHandle(const char* file, bool readOnly, bool sharedCache, bool keyed) {
    if (keyed && !RegisterCipherVfs()) {
        SX_LOG(QStringLiteral("The page-encrypting VFS could not be registered."));
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file, &db, OpenFlags(readOnly, sharedCache),
                                   keyed ? kCipherVfsName : nullptr);
    if (rc != SQLITE_OK) {
        const CIdxSQLite3Exception error(rc,
                                         db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw error;
    }
    m_pDB = db;
}

void CIdxSQLite3DB::ApplyKey(const QByteArray& key) {
    // Keyed before anything reads a page; a key that cannot be applied must not
    // look like a wrong key (NOTADB), which would make the writer rebuild.
    if (!KeyConnection(m_pDB, key)) {
        sqlite3_close_v2(m_pDB);
        m_pDB = nullptr;
        throw CIdxSQLite3Exception(SQLITE_AUTH, "Unable to key database");
    }
}

void CIdxSQLite3DB::RegisterModules() {
    // A connection without one of them still serves every statement that does
    // not use it, so a failure is logged and the open goes on.
    const int tokenizersRc = RegisterTokenizers(m_pDB);
    if (tokenizersRc != SQLITE_OK) {
        SX_LOG(QStringLiteral("Registering the tokenizers failed: %1.").arg(tokenizersRc));
    }
    const int functionsRc = RegisterSqlFunctions(m_pDB);
    if (functionsRc != SQLITE_OK) {
        SX_LOG(QStringLiteral("Registering the SQL functions failed: %1.").arg(functionsRc));
    }
}

bool CIdxSQLite3DB::OpenAndConfigure(const char* file, bool readOnly, const QByteArray& key,
                                     bool sharedCache) {
    if (key.isEmpty()) {
        // Without its key (a key file that cannot be read) an index is out of
        // reach, not damaged; opened plainly it would read as a foreign file.
        throw CIdxSQLite3Exception(SQLITE_AUTH, "Unable to key database");
    }
    Open(file, readOnly, key, sharedCache);
    return Configure(SETUP_INDEX);
}

bool CIdxSQLite3DB::OpenAndConfigure(const char* file, bool readOnly, bool sharedCache) {
    Open(file, readOnly, QByteArray(), sharedCache);
    return Configure(SETUP_WITHOUT_KEY);
}

bool CIdxSQLite3DB::Configure(int mode) {
    m_nSetupMode = mode;
    for (const char* sql : kCommonSetUp) {
        ExecSql(sql);
    }
    if (mode == SETUP_INDEX) {
        for (const char* sql : kIndexSetUp) {
            ExecSql(sql);
        }
        sqlite3_soft_heap_limit64(kIndexSoftHeapLimit);
        return true;
    }
    for (const char* sql : kWithoutKeySetUp) {
        ExecSql(sql);
    }
    return true;
}

void CIdxSQLite3DB::Close() {
    if (m_pDB == nullptr) {
        return;
    }
    sqlite3_db_cacheflush(m_pDB);
    const int rc = sqlite3_close_v2(m_pDB);
    if (rc != SQLITE_OK) {
        throw CIdxSQLite3Exception(rc, "Unable to close database");
    }
    m_pDB = nullptr;
}

void CIdxSQLite3DB::EnsureOpen() const {
    if (m_pDB == nullptr) {
        throw CIdxSQLite3Exception(CIDXSQLITE_ERROR, "Database not open");
    }
}

int CIdxSQLite3DB::ExecSql(const char* sql) {
    EnsureOpen();
    char* error = nullptr;
    const int rc = sqlite3_exec(m_pDB, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        throw CIdxSQLite3Exception(rc, error, true);
    }
    return sqlite3_changes(m_pDB);
}

int CIdxSQLite3DB::ExecSql(const QString& sql) {
    return ExecSql(sql.toUtf8().constData());
}

sqlite3_stmt* CIdxSQLite3DB::Prepare(const char* sql) {
    EnsureOpen();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_pDB, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        throw CIdxSQLite3Exception(rc, sqlite3_errmsg(m_pDB));
    }
    return stmt;
}

CIdxSQLite3Statement CIdxSQLite3DB::PrepareStatement(const char* sql) {
    sqlite3_stmt* stmt = Prepare(sql);
    return CIdxSQLite3Statement(m_pDB, stmt);
}

CIdxSQLite3Statement CIdxSQLite3DB::PrepareStatement(const QString& sql) {
    return PrepareStatement(sql.toUtf8().constData());
}

CIdxSQLite3Query CIdxSQLite3DB::Query(const char* sql) {
    sqlite3_stmt* stmt = Prepare(sql);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        return CIdxSQLite3Query(m_pDB, stmt, rc == SQLITE_DONE, true);
    }
    // The message is read before finalizing, which may replace it.
    const std::string message = sqlite3_errmsg(m_pDB);
    const int finalizeRc = sqlite3_finalize(stmt);
    throw CIdxSQLite3Exception(finalizeRc, message.c_str());
}

CIdxSQLite3Query CIdxSQLite3DB::Query(const QString& sql) {
    return Query(sql.toUtf8().constData());
}

void CIdxSQLite3DB::ReleaseMemory() {
    if (m_pDB != nullptr) {
        sqlite3_db_release_memory(m_pDB);
    }
}

void CIdxSQLite3DB::Interrupt() {
    if (m_pDB != nullptr) {
        sqlite3_interrupt(m_pDB);
    }
}

bool CIdxSQLite3DB::Reopen() {
    if (m_pDB == nullptr) {
        return false;
    }
    try {
        Close();
    } catch (const CIdxSQLite3Exception& e) {
        // The handle is given up either way; sqlite3_close_v2 frees it once its
        // last statement is finalized.
        SX_LOG(QStringLiteral("Closing %1 before reopening failed: %2")
                   .arg(QString::fromStdString(m_strFileName), QString::fromUtf8(e.Message())));
        m_pDB = nullptr;
    }
    const std::string file = m_strFileName;
    const QByteArray key = m_key;
    if (key.isEmpty()) {
        return OpenAndConfigure(file.c_str(), m_bReadOnly, m_bSharedCache);
    }
    return OpenAndConfigure(file.c_str(), m_bReadOnly, key, m_bSharedCache);
}

CIdxSQLite3DB* CIdxSQLite3DB::Clone(bool sharedCache) const {
    auto clone = std::make_unique<CIdxSQLite3DB>();
    if (m_key.isEmpty()) {
        clone->OpenAndConfigure(m_strFileName.c_str(), true, sharedCache);
    } else {
        clone->OpenAndConfigure(m_strFileName.c_str(), true, m_key, sharedCache);
    }
    return clone.release();
}
