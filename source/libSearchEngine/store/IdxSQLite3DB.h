// One connection to an index database (or, without a key, to one of the search
// engine's work databases). Opening a connection:
//   - opens the file in multi-thread mode (SQLITE_OPEN_NOMUTEX: one thread at a
//     time per connection): read-write and created when missing, or read-only
//     with or without SQLite's shared cache; with a key through the
//     page-encrypting VFS (store/cipher), without one through SQLite's own;
//   - keys it by file control right after the open, before any page is read, so
//     a wrong key fails the first read with SQLITE_NOTADB;
//   - registers the tokenizer modules "sxm", "sxj", "sxi", "sxc" (fts3_tokenizer
//     is enabled only while they are registered) and the SQL functions lz4c/lz4d,
//     zstdc/zstdd, sxrank, sxbm25 and regexp(pattern, text);
//   - sets the busy time-out (60 s).
// Configure then runs the fixed set-up statements of its mode (below).
// Every failure throws CIdxSQLite3Exception: the open operations return true or
// throw. Threads: one thread at a time uses a connection and its statements;
// only Interrupt may come from another thread while the connection is busy.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>

#include "store/IdxSQLite3Query.h"
#include "store/IdxSQLite3Statement.h"

struct sqlite3;
struct sqlite3_stmt;

// Which set-up statements Configure runs.
enum ConnectionSetupMode {
    // A connection without a key (the search engine's work databases): the common
    // set-up (temp store in memory, mmap off, secure delete on), synchronous off
    // and an 8 MiB page cache.
    SETUP_WITHOUT_KEY = 3,
    // A keyed index connection: the common set-up, write-ahead log, synchronous
    // NORMAL (committed writes survive a killed process), a 16 MiB page cache and
    // a 64 MiB limit on the log kept after a merge; then the process-wide soft
    // heap limit of 256 MiB.
    SETUP_INDEX = 4,
};

class CIdxSQLite3DB {
public:
    CIdxSQLite3DB();
    CIdxSQLite3DB(const CIdxSQLite3DB&) = delete;
    CIdxSQLite3DB& operator=(const CIdxSQLite3DB&) = delete;
    // Closes the connection, swallowing any error.
    virtual ~CIdxSQLite3DB();

    // Closes an open connection first; opens file (UTF-8) as described above.
    // The key is the raw index key (cipher/CipherVfs.h, kCipherKeySize bytes);
    // with an empty key the file is opened without the cipher VFS, for databases
    // that are not encrypted. A key that cannot be applied throws SQLITE_AUTH
    // ("Unable to key database"), never NOTADB, so a missing key file is not
    // taken for a damaged index.
    bool Open(const char* file, bool readOnly, const QByteArray& key, bool sharedCache);
    // Open with the key, then Configure(SETUP_INDEX). The writer opens every index
    // this way (read-write, shared cache); the search program read-only. An empty
    // key throws SQLITE_AUTH ("Unable to key database").
    bool OpenAndConfigure(const char* file, bool readOnly, const QByteArray& key, bool sharedCache);
    // Open without a key, then Configure(SETUP_WITHOUT_KEY).
    bool OpenAndConfigure(const char* file, bool readOnly, bool sharedCache);
    // Runs the set-up statements of mode; returns true, a failing one throws.
    bool Configure(int mode);

    // Nothing when closed; else flushes dirty pages and closes. A failing close
    // throws "Unable to close database" with its code and stays open.
    void Close();
    bool IsOpen() const { return m_pDB != nullptr; }
    // Throws 1000 "Database not open" when closed.
    void EnsureOpen() const;

    // Runs statement text; returns sqlite3_changes. Transactions are run with
    // "begin transaction;", "commit transaction;", "rollback transaction;".
    int ExecSql(const char* sql);
    int ExecSql(const QString& sql);
    // sqlite3_prepare_v2 of the first statement of sql; the caller finalizes it.
    sqlite3_stmt* Prepare(const char* sql);
    CIdxSQLite3Statement PrepareStatement(const char* sql);
    CIdxSQLite3Statement PrepareStatement(const QString& sql);
    // Prepares and steps once: a cursor on the first row, or done; the cursor
    // owns the statement. Statements that need values use PrepareStatement.
    CIdxSQLite3Query Query(const char* sql);
    CIdxSQLite3Query Query(const QString& sql);

    // sqlite3_db_release_memory; nothing when closed.
    void ReleaseMemory();
    // sqlite3_interrupt; nothing when closed. Any thread.
    void Interrupt();
    // False when closed; else closes (errors swallowed) and opens again with the
    // file, key, readOnly and sharedCache of the last open (mode 4 with a key,
    // else 3).
    bool Reopen();
    // A new read-only connection on this connection's file, owned by the caller:
    // with the key and mode 4 when this one has a key, else mode 3. Throws when
    // the open fails.
    CIdxSQLite3DB* Clone(bool sharedCache) const;

    // The file of the last successful open (UTF-8).
    const std::string& FileName() const { return m_strFileName; }
    bool IsReadOnly() const { return m_bReadOnly; }
    int SetupMode() const { return m_nSetupMode; }
    // The raw handle, for code that registers more on the connection.
    sqlite3* Handle() const { return m_pDB; }

private:
    void OpenHandle(const char* file, bool readOnly, bool sharedCache, bool keyed);
    void ApplyKey(const QByteArray& key);
    void RegisterModules();

    sqlite3* m_pDB;
    std::string m_strFileName;
    QByteArray m_key;
    bool m_bReadOnly;
    bool m_bSharedCache;
    int m_nSetupMode;
    int m_nBusyTimeoutMs;
};
