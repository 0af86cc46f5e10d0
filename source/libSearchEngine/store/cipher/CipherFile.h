// One open file of the page-encrypting VFS (format and rules in CipherVfs.h): the
// database, its write-ahead log or its rollback journal, wrapping the "unix" VFS's
// file object, which lives in the same allocation right after this one.
// - Database: pages are encrypted on write and decrypted on read; the key arrives by
//   file control after open; a checkpoint (between SQLITE_FCNTL_CKPT_START and
//   SQLITE_FCNTL_CKPT_DONE) writes the log's frames through as they are.
// - Write-ahead log: frame payloads are encrypted, the log and frame headers stay
//   clear; it uses its database file's key (that file outlives it).
// - Rollback journal: headers pass through; a page image is refused.
// Thread: whichever thread SQLite runs the owning connection on; SQLite never uses
// one file from two threads at once. The object is built in memory SQLite provides
// (placement new in Open) and destroyed by Close.
#pragma once

#include <sqlite3.h>

#include <cstdint>

#include "store/cipher/CipherVfs.h"

class CCipherFile {
public:
    enum class Kind { Main, Wal, Journal };

    // Bytes SQLite must reserve per file (this object plus the wrapped file).
    static int SpaceNeeded(const sqlite3_vfs* realVfs);

    // Opens openName through realVfs into file. sqliteName is the name SQLite passed
    // to the VFS (it locates a log's or journal's database file). On failure the
    // object is gone and file->pMethods is null unless the wrapped file needs a close.
    static int Open(sqlite3_vfs* realVfs, Kind kind, const char* openName,
                    sqlite3_filename sqliteName, sqlite3_filename ownedName, sqlite3_file* file,
                    int flags, int* outFlags);

    CCipherFile(const CCipherFile&) = delete;
    CCipherFile& operator=(const CCipherFile&) = delete;

private:
    enum class KeyState { Unknown, Good, Bad };

    CCipherFile(Kind kind, sqlite3_filename ownedName);
    ~CCipherFile();

    static CCipherFile* From(sqlite3_file* file);
    static const sqlite3_io_methods* Methods();
    static int XClose(sqlite3_file* file);
    static int XRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset);
    static int XWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset);
    static int XFileControl(sqlite3_file* file, int op, void* arg);
    static int XFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** page);
    static int XUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page);

    int RealRead(void* data, int amount, sqlite3_int64 offset);
    int RealWrite(const void* data, int amount, sqlite3_int64 offset);
    bool EnsureBuffer(int pageSize);
    const uint8_t* Key() const;
    CCipherFile* Database();
    KeyState VerifyKey();
    int PageFailure(uint32_t pgno);
    int HandlePragma(char** args);
    int SetKey(const void* key);

    // Database file.
    int LearnPageSize();
    int ReadMain(uint8_t* data, int amount, sqlite3_int64 offset);
    int DecryptMainPage(uint8_t* page, uint32_t pgno, bool whole);
    int WriteMain(const uint8_t* data, int amount, sqlite3_int64 offset);

    // Write-ahead log (CipherFileWal.cpp).
    int WalPageSize();
    int ReadWal(uint8_t* data, int amount, sqlite3_int64 offset);
    int ReadWalPayload(uint8_t* data, int amount, sqlite3_int64 offset, sqlite3_int64 frame);
    int FramePageNumber(const uint8_t* data, int amount, sqlite3_int64 offset,
                        sqlite3_int64 frameOffset, uint32_t* pgno);
    int ReportFrameInvalid(uint8_t* data, sqlite3_int64 offset, sqlite3_int64 frameOffset);
    int WriteWal(const uint8_t* data, int amount, sqlite3_int64 offset);
    int WriteWalPayload(const uint8_t* data, int amount, sqlite3_int64 offset);

    // Rollback journal.
    int WriteJournal(const void* data, int amount, sqlite3_int64 offset);

    sqlite3_file m_base;   // must stay the first member: SQLite sees this
    sqlite3_file* m_real;  // the wrapped "unix" file, right after this object
    const Kind m_kind;
    CCipherFile* m_database = nullptr;  // log or journal: its database file
    sqlite3_filename m_ownedName;       // log: its renamed file name, freed on close
    int m_pageSize = 0;
    KeyState m_keyState = KeyState::Unknown;
    bool m_hasKey = false;
    bool m_inCheckpoint = false;
    uint8_t m_key[kCipherKeySize] = {};
    sqlite3_int64 m_lastHeaderOffset = -1;  // log: offset of the last frame header written
    uint32_t m_lastHeaderPgno = 0;
    uint8_t* m_buffer = nullptr;  // [0, P) a page, [P, 2P) scratch for the cipher
    int m_bufferPageSize = 0;
};
