// Registration of the page-encrypting VFS, its file naming (the write-ahead log of
// "N.sxi" is "N.sxc"), owner-only file creation, and keying of connections. The
// per-file work is CCipherFile's. See the header for the format and the rules.
#include "store/cipher/CipherVfs.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

#include "store/cipher/CipherFile.h"

namespace {

sqlite3_vfs* g_real = nullptr;  // "unix", set once by RegisterCipherVfs

constexpr char kWalSuffix[] = "-wal";  // SQLite's name: database name + "-wal"
constexpr char kDatabaseSuffix[] = ".sxi";
constexpr char kLogSuffix[] = ".sxc";

bool EndsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// "N.sxi" -> "N.sxc"; any other database name D -> "D.sxc". Never SQLite's "-wal"
// name: a SQLite without this VFS would find such a log, recover nothing from it
// (its checksums cover plaintext) and delete it, losing committed transactions.
std::string LogNameFor(std::string database) {
    if (EndsWith(database, kDatabaseSuffix)) {
        database.resize(database.size() - std::strlen(kDatabaseSuffix));
    }
    return database + kLogSuffix;
}

// Maps SQLite's log name for xAccess and xDelete, which get no file-kind flags.
std::string MapName(const char* name) {
    std::string text = name;
    if (!EndsWith(text, kWalSuffix)) {
        return text;
    }
    text.resize(text.size() - std::strlen(kWalSuffix));
    return LogNameFor(text);
}

// SQLite keeps a file's name for the life of the file and may read URI parameters
// from it, so the renamed log name is built in SQLite's own filename layout.
sqlite3_filename MakeLogFilename(sqlite3_filename walName) {
    const char* database = sqlite3_filename_database(walName);
    const std::string log = LogNameFor(database);
    return sqlite3_create_filename(database, sqlite3_filename_journal(walName), log.c_str(), 0,
                                   nullptr);
}

// Creates a missing file with exactly this mode (SQLite's would follow the umask, and
// it copies the database's mode only onto names it recognises).
void CreateWithMode(const char* path, mode_t mode) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
        ::fchmod(fd, mode);
        ::close(fd);
    }
}

mode_t DatabaseMode(const char* database) {
    struct stat info = {};
    return ::stat(database, &info) == 0 ? (info.st_mode & 0777) : 0600;
}

int XOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    file->pMethods = nullptr;
    CCipherFile::Kind kind = CCipherFile::Kind::Main;
    if (flags & SQLITE_OPEN_WAL) {
        kind = CCipherFile::Kind::Wal;
    } else if (flags & SQLITE_OPEN_MAIN_JOURNAL) {
        kind = CCipherFile::Kind::Journal;
    } else if (!(flags & SQLITE_OPEN_MAIN_DB) || name == nullptr) {
        // Temporary files would hold plaintext; temp_store=MEMORY keeps SQLite off them.
        sqlite3_log(SQLITE_CANTOPEN, "sxcipher: temporary files are refused (temp_store=MEMORY)");
        return SQLITE_CANTOPEN;
    }
    sqlite3_filename owned = nullptr;
    const char* openName = name;
    if (kind == CCipherFile::Kind::Wal) {
        owned = MakeLogFilename(name);
        if (owned == nullptr) {
            return SQLITE_NOMEM;
        }
        openName = sqlite3_filename_wal(owned);
    }
    if (flags & SQLITE_OPEN_CREATE) {
        const bool isMain = kind == CCipherFile::Kind::Main;
        CreateWithMode(openName, isMain ? 0600 : DatabaseMode(sqlite3_filename_database(name)));
    }
    return CCipherFile::Open(g_real, kind, openName, name, owned, file, flags, outFlags);
}

int XDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return g_real->xDelete(g_real, MapName(name).c_str(), syncDir);
}

int XAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_real->xAccess(g_real, MapName(name).c_str(), flags, out);
}

int XFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return g_real->xFullPathname(g_real, name, size, out);
}
void* XDlOpen(sqlite3_vfs*, const char* name) {
    return g_real->xDlOpen(g_real, name);
}
void XDlError(sqlite3_vfs*, int size, char* out) {
    g_real->xDlError(g_real, size, out);
}
void (*XDlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
    return g_real->xDlSym(g_real, handle, symbol);
}
void XDlClose(sqlite3_vfs*, void* handle) {
    g_real->xDlClose(g_real, handle);
}
int XRandomness(sqlite3_vfs*, int size, char* out) {
    return g_real->xRandomness(g_real, size, out);
}
int XSleep(sqlite3_vfs*, int microseconds) {
    return g_real->xSleep(g_real, microseconds);
}
int XCurrentTime(sqlite3_vfs*, double* out) {
    return g_real->xCurrentTime(g_real, out);
}
int XGetLastError(sqlite3_vfs*, int size, char* out) {
    return g_real->xGetLastError(g_real, size, out);
}
int XCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return g_real->xCurrentTimeInt64(g_real, out);
}

bool Register() {
    if (sodium_init() < 0) {
        return false;
    }
    g_real = sqlite3_vfs_find("unix");
    if (g_real == nullptr) {
        return false;
    }
    static sqlite3_vfs vfs = {};
    vfs.iVersion = 2;
    vfs.szOsFile = CCipherFile::SpaceNeeded(g_real);
    vfs.mxPathname = g_real->mxPathname;
    vfs.zName = kCipherVfsName;
    vfs.xOpen = XOpen;
    vfs.xDelete = XDelete;
    vfs.xAccess = XAccess;
    vfs.xFullPathname = XFullPathname;
    vfs.xDlOpen = XDlOpen;
    vfs.xDlError = XDlError;
    vfs.xDlSym = XDlSym;
    vfs.xDlClose = XDlClose;
    vfs.xRandomness = XRandomness;
    vfs.xSleep = XSleep;
    vfs.xCurrentTime = XCurrentTime;
    vfs.xGetLastError = XGetLastError;
    vfs.xCurrentTimeInt64 = XCurrentTimeInt64;
    return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
}

}  // namespace

bool RegisterCipherVfs() {
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] { registered = Register(); });
    return registered;
}

bool KeyConnection(sqlite3* db, const QByteArray& key) {
    if (db == nullptr || key.size() != kCipherKeySize) {
        return false;
    }
    // The file copies the bytes; the caller's buffer is not changed.
    void* keyBytes = const_cast<char*>(key.constData());
    if (sqlite3_file_control(db, "main", kCipherKeyFileControl, keyBytes) != SQLITE_OK) {
        return false;
    }
    // Takes effect only when the database is created; an existing one keeps its header.
    int reserve = kCipherReserveBytes;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserve) != SQLITE_OK) {
        return false;
    }
    return sqlite3_exec(db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr) == SQLITE_OK;
}
