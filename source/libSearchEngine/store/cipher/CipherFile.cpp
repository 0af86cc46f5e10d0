// The database and journal side of one file of the page-encrypting VFS, and the
// I/O method table; the write-ahead log side is in CipherFileWal.cpp. See CipherFile.h.
#include "store/cipher/CipherFile.h"

#include <sodium.h>

#include <cstring>
#include <new>
#include <type_traits>

#include "store/cipher/PageCipher.h"

namespace {

// The wrapped file starts at the next 8-byte boundary after our object.
constexpr int OwnSize() {
    return static_cast<int>((sizeof(CCipherFile) + 7) & ~size_t(7));
}

constexpr int kHeaderBytes = 24;  // page 1 bytes SQLite's header fields need: [16, 24)

int PageSizeField(const uint8_t* header) {
    return (header[16] << 8) | (header[17] << 16);
}

// Every other method goes straight to the wrapped file.
sqlite3_file* Real(sqlite3_file* file) {
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + OwnSize());
}
int XTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return Real(f)->pMethods->xTruncate(Real(f), size);
}
int XSync(sqlite3_file* f, int flags) {
    return Real(f)->pMethods->xSync(Real(f), flags);
}
int XFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int XLock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xLock(Real(f), level);
}
int XUnlock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int XCheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int XSectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int XDeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
int XShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int XShmLock(sqlite3_file* f, int offset, int count, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, count, flags);
}
void XShmBarrier(sqlite3_file* f) {
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int XShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}

bool ValueIs(const char* value, const char* const* allowed) {
    for (; *allowed != nullptr; ++allowed) {
        if (sqlite3_stricmp(value, *allowed) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int CCipherFile::SpaceNeeded(const sqlite3_vfs* realVfs) {
    return OwnSize() + realVfs->szOsFile;
}

CCipherFile::CCipherFile(Kind kind, sqlite3_filename ownedName)
    : m_real(Real(&m_base)), m_kind(kind), m_ownedName(ownedName) {
    m_base.pMethods = nullptr;
}

CCipherFile::~CCipherFile() {
    sodium_memzero(m_key, sizeof(m_key));
    sqlite3_free(m_buffer);
    sqlite3_free_filename(m_ownedName);
}

CCipherFile* CCipherFile::From(sqlite3_file* file) {
    static_assert(std::is_standard_layout<CCipherFile>::value, "m_base must be at offset 0");
    return reinterpret_cast<CCipherFile*>(file);
}

int CCipherFile::Open(sqlite3_vfs* realVfs, Kind kind, const char* openName,
                      sqlite3_filename sqliteName, sqlite3_filename ownedName, sqlite3_file* file,
                      int flags, int* outFlags) {
    auto* self = new (file) CCipherFile(kind, ownedName);
    if (kind != Kind::Main && sqliteName != nullptr) {
        sqlite3_file* database = sqlite3_database_file_object(sqliteName);
        if (database != nullptr && database->pMethods == Methods()) {
            self->m_database = From(database);
        }
    }
    const int rc = realVfs->xOpen(realVfs, openName, self->m_real, flags, outFlags);
    if (self->m_real->pMethods == nullptr) {
        self->~CCipherFile();
        file->pMethods = nullptr;
        return rc;
    }
    self->m_base.pMethods = Methods();
    return rc;
}

const sqlite3_io_methods* CCipherFile::Methods() {
    static const sqlite3_io_methods methods = {3,
                                               XClose,
                                               XRead,
                                               XWrite,
                                               XTruncate,
                                               XSync,
                                               XFileSize,
                                               XLock,
                                               XUnlock,
                                               XCheckReservedLock,
                                               XFileControl,
                                               XSectorSize,
                                               XDeviceCharacteristics,
                                               XShmMap,
                                               XShmLock,
                                               XShmBarrier,
                                               XShmUnmap,
                                               XFetch,
                                               XUnfetch};
    return &methods;
}

int CCipherFile::XClose(sqlite3_file* file) {
    CCipherFile* self = From(file);
    const int rc = self->m_real->pMethods->xClose(self->m_real);
    self->~CCipherFile();
    return rc;
}

int CCipherFile::XRead(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
    CCipherFile* self = From(file);
    auto* bytes = static_cast<uint8_t*>(data);
    switch (self->m_kind) {
        case Kind::Main:
            return self->ReadMain(bytes, amount, offset);
        case Kind::Wal:
            return self->ReadWal(bytes, amount, offset);
        case Kind::Journal:
            break;
    }
    // A journal holds no page images of ours (WriteJournal refuses them).
    return self->RealRead(data, amount, offset);
}

int CCipherFile::XWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    CCipherFile* self = From(file);
    const auto* bytes = static_cast<const uint8_t*>(data);
    switch (self->m_kind) {
        case Kind::Main:
            return self->WriteMain(bytes, amount, offset);
        case Kind::Wal:
            return self->WriteWal(bytes, amount, offset);
        case Kind::Journal:
            break;
    }
    return self->WriteJournal(data, amount, offset);
}

int CCipherFile::XFileControl(sqlite3_file* file, int op, void* arg) {
    CCipherFile* self = From(file);
    switch (op) {
        case kCipherKeyFileControl:
            return self->SetKey(arg);
        case SQLITE_FCNTL_PRAGMA:
            if (self->m_kind == Kind::Main && self->HandlePragma(static_cast<char**>(arg)) != 0) {
                return SQLITE_ERROR;
            }
            break;
        case SQLITE_FCNTL_MMAP_SIZE:
            // A mapping would hand SQLite ciphertext: keep it off.
            *static_cast<sqlite3_int64*>(arg) = 0;
            break;
        case SQLITE_FCNTL_CKPT_START:
        case SQLITE_FCNTL_CKPT_DONE:
            self->m_inCheckpoint = op == SQLITE_FCNTL_CKPT_START;
            break;
        default:
            break;
    }
    return self->m_real->pMethods->xFileControl(self->m_real, op, arg);
}

int CCipherFile::XFetch(sqlite3_file*, sqlite3_int64, int, void** page) {
    *page = nullptr;  // never map ciphertext; SQLite then reads through XRead
    return SQLITE_OK;
}

int CCipherFile::XUnfetch(sqlite3_file*, sqlite3_int64, void*) {
    return SQLITE_OK;
}

int CCipherFile::RealRead(void* data, int amount, sqlite3_int64 offset) {
    return m_real->pMethods->xRead(m_real, data, amount, offset);
}

int CCipherFile::RealWrite(const void* data, int amount, sqlite3_int64 offset) {
    return m_real->pMethods->xWrite(m_real, data, amount, offset);
}

bool CCipherFile::EnsureBuffer(int pageSize) {
    if (m_bufferPageSize >= pageSize) {
        return true;
    }
    auto* buffer = static_cast<uint8_t*>(sqlite3_realloc(m_buffer, 2 * pageSize));
    if (buffer == nullptr) {
        return false;
    }
    m_buffer = buffer;
    m_bufferPageSize = pageSize;
    return true;
}

const uint8_t* CCipherFile::Key() const {
    if (m_kind != Kind::Main) {
        return m_database != nullptr ? m_database->Key() : nullptr;
    }
    return m_hasKey ? m_key : nullptr;
}

CCipherFile* CCipherFile::Database() {
    return m_kind == Kind::Main ? this : m_database;
}

int CCipherFile::SetKey(const void* key) {
    if (m_kind != Kind::Main) {
        return SQLITE_NOTFOUND;
    }
    std::memcpy(m_key, key, sizeof(m_key));
    m_hasKey = true;
    m_keyState = KeyState::Unknown;
    return SQLITE_OK;
}

// Whether the key opens page 1 of the database file, decided once. Called only when
// a page fails, to tell a wrong key (NOTADB) from damage, and before WAL recovery may
// drop a frame: a process with a wrong key must never make recovery drop frames.
CCipherFile::KeyState CCipherFile::VerifyKey() {
    CCipherFile* db = Database();
    if (db == nullptr || db->Key() == nullptr) {
        return KeyState::Bad;
    }
    if (db->m_keyState != KeyState::Unknown || db->m_pageSize == 0 ||
        !db->EnsureBuffer(db->m_pageSize)) {
        return db->m_keyState;
    }
    uint8_t* page = db->m_buffer;
    if (db->RealRead(page, db->m_pageSize, 0) == SQLITE_OK && !IsBlankPage(page, db->m_pageSize)) {
        db->m_keyState = DecryptPage(db->Key(), page, db->m_pageSize, 1, page + db->m_pageSize)
                             ? KeyState::Good
                             : KeyState::Bad;
    }
    return db->m_keyState;
}

// A page other than page 1 that does not open: damage when the key is right.
int CCipherFile::PageFailure(uint32_t pgno) {
    const KeyState state = VerifyKey();
    sqlite3_log(SQLITE_CORRUPT, "sxcipher: page %u does not authenticate (key %s)", pgno,
                state == KeyState::Good ? "right" : "wrong or unverified");
    return state == KeyState::Good ? SQLITE_CORRUPT : SQLITE_NOTADB;
}

// args: [0] error text out, [1] pragma name, [2] value or null. Returns non-zero to
// refuse a value that would write plaintext to disk.
int CCipherFile::HandlePragma(char** args) {
    static const char* const kJournalModes[] = {"wal", nullptr};
    static const char* const kTempStores[] = {"2", "memory", nullptr};
    const char* name = args[1];
    const char* value = args[2];
    if (value == nullptr) {
        return 0;
    }
    if (sqlite3_stricmp(name, "journal_mode") == 0 && !ValueIs(value, kJournalModes)) {
        args[0] = sqlite3_mprintf("an encrypted database keeps journal_mode=WAL");
        return 1;
    }
    if (sqlite3_stricmp(name, "temp_store") == 0 && !ValueIs(value, kTempStores)) {
        args[0] = sqlite3_mprintf("an encrypted database keeps temp_store=MEMORY");
        return 1;
    }
    return 0;
}

// ---- database file --------------------------------------------------------------

// Reads the clear page-size field of page 1. SQLITE_DONE: the file is empty (new).
int CCipherFile::LearnPageSize() {
    uint8_t header[kHeaderBytes] = {};
    const int rc = RealRead(header, kHeaderBytes, 0);
    if (rc == SQLITE_IOERR_SHORT_READ && sodium_is_zero(header, kHeaderBytes)) {
        return SQLITE_DONE;
    }
    if (rc != SQLITE_OK) {
        return rc == SQLITE_IOERR_SHORT_READ ? SQLITE_NOTADB : rc;
    }
    const int pageSize = PageSizeField(header);
    if (!IsValidPageSize(pageSize) || header[20] < kPageReserve) {
        return SQLITE_NOTADB;
    }
    m_pageSize = pageSize;
    return SQLITE_OK;
}

int CCipherFile::ReadMain(uint8_t* data, int amount, sqlite3_int64 offset) {
    if (m_pageSize == 0) {
        const int rc = LearnPageSize();
        if (rc == SQLITE_DONE) {
            return RealRead(data, amount, offset);  // a new database: SQLite sees it empty
        }
        if (rc != SQLITE_OK) {
            return rc;
        }
    }
    const int pageSize = m_pageSize;
    if (!EnsureBuffer(pageSize)) {
        return SQLITE_IOERR_NOMEM;
    }
    bool shortRead = false;
    while (amount > 0) {
        const sqlite3_int64 index = offset / pageSize;
        const int start = static_cast<int>(offset % pageSize);
        const int count = pageSize - start < amount ? pageSize - start : amount;
        const bool whole = start == 0 && count == pageSize;
        uint8_t* page = whole ? data : m_buffer;  // partial reads go through the buffer
        int rc = RealRead(page, pageSize, index * pageSize);
        if (rc == SQLITE_IOERR_SHORT_READ) {
            shortRead = true;  // the rest was zero-filled
        } else if (rc != SQLITE_OK) {
            return rc;
        }
        if (!IsBlankPage(page, pageSize)) {
            rc = DecryptMainPage(page, static_cast<uint32_t>(index + 1), whole);
            if (rc != SQLITE_OK) {
                return rc;
            }
        }
        if (!whole) {
            std::memcpy(data, page + start, count);
        }
        data += count;
        offset += count;
        amount -= count;
    }
    return shortRead ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

int CCipherFile::DecryptMainPage(uint8_t* page, uint32_t pgno, bool whole) {
    const uint8_t* key = Key();
    if (key != nullptr && DecryptPage(key, page, m_pageSize, pgno, m_buffer + m_pageSize)) {
        m_keyState = KeyState::Good;
        return SQLITE_OK;
    }
    if (pgno != 1) {
        return PageFailure(pgno);
    }
    if (whole) {
        // The first full read of page 1, under a lock: the key decides.
        m_keyState = KeyState::Bad;
        return SQLITE_NOTADB;
    }
    // A partial read of page 1 without a key or before any lock (SQLite reads the
    // header at open, possibly while a checkpoint rewrites the page): hand out only the
    // clear fields; the first full read decides.
    std::memset(page, 0, 16);
    std::memset(page + kHeaderBytes, 0, m_pageSize - kHeaderBytes);
    return SQLITE_OK;
}

int CCipherFile::WriteMain(const uint8_t* data, int amount, sqlite3_int64 offset) {
    if (offset == 0 && amount >= kHeaderBytes && PageSizeField(data) == amount) {
        if (data[20] < kPageReserve) {
            sqlite3_log(SQLITE_IOERR_WRITE, "sxcipher: page 1 reserves %d bytes, %d needed",
                        data[20], kPageReserve);
            return SQLITE_IOERR_WRITE;
        }
        m_pageSize = amount;
    }
    // Pages may come before page 1 in a new file (VACUUM INTO): they have its size.
    if (m_pageSize == 0 && IsValidPageSize(amount) && offset % amount == 0) {
        m_pageSize = amount;
    }
    if (m_pageSize == 0 || amount != m_pageSize || offset % amount != 0) {
        sqlite3_log(SQLITE_IOERR_WRITE, "sxcipher: unexpected database write %d@%lld", amount,
                    offset);
        return SQLITE_IOERR_WRITE;
    }
    if (m_inCheckpoint) {
        return RealWrite(data, amount, offset);  // a log frame, encrypted as a page already
    }
    const uint8_t* key = Key();
    if (key == nullptr) {
        sqlite3_log(SQLITE_IOERR_WRITE, "sxcipher: database write without a key");
        return SQLITE_IOERR_WRITE;
    }
    if (!EnsureBuffer(amount)) {
        return SQLITE_IOERR_NOMEM;
    }
    const auto pgno = static_cast<uint32_t>(offset / amount + 1);
    EncryptPage(key, data, m_buffer, amount, pgno, m_buffer + amount);
    return RealWrite(m_buffer, amount, offset);
}

// ---- rollback journal -----------------------------------------------------------

// Page images sit at offset 4 mod 8 (after their 4-byte page number) and have the
// page's size; anything else (headers, page numbers, checksums) is no page content.
int CCipherFile::WriteJournal(const void* data, int amount, sqlite3_int64 offset) {
    const CCipherFile* db = m_database;
    if (db == nullptr || (db->m_pageSize == amount && (offset & 7) == 4)) {
        sqlite3_log(SQLITE_IOERR_WRITE,
                    "sxcipher: rollback journal page refused: encrypted databases use WAL");
        return SQLITE_IOERR_WRITE;
    }
    return RealWrite(data, amount, offset);
}
