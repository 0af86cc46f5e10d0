// Page encryption of the index databases: a VFS shim over SQLite's "unix" VFS that
// encrypts every page of a database file and of its write-ahead log.
//
// Use (any thread, once per process, then per connection):
//   RegisterCipherVfs();                                  // once, before opening
//   sqlite3_open_v2("N.sxi", &db, flags, kCipherVfsName); // no read happens here
//   KeyConnection(db, GetIndexKey());                     // before the first statement
//   "PRAGMA journal_mode=WAL" as the first statement of a new database.
// A connection opened on this VFS and never keyed reads nothing: its first page
// read fails with SQLITE_NOTADB, as a wrong key does, and it writes nothing.
//
// Page format (P = page size, every page of the database and every WAL frame payload):
//   [0, P-40)     XChaCha20-Poly1305 ciphertext of the page's own bytes
//   [P-40, P-16)  24-byte nonce, fresh from the system random source on every write
//   [P-16, P)     16-byte Poly1305 tag
// The 40 bytes are the page's reserved area (header byte 20 = 40), so SQLite never
// stores data there; KeyConnection asks for them before a new database is created.
// Page 1 keeps bytes 16..23 (page size, file format versions, reserve, fixed
// fractions) in clear, so SQLite can learn the page size before the key is known;
// its bytes 0..15 are encrypted, so a SQLite without this VFS says "file is not a
// database" and never touches the log. Associated data: the page number (4 bytes,
// big-endian), and for page 1 its bytes 16..23. The WAL frame salt and checksum are
// not part of it: SQLite writes frames with both zero and fills them in later.
// A page and its WAL frame share the same associated data, so a checkpoint copies
// frames into the database as they are, without decrypting and re-encrypting.
// All-zero pages (never written, e.g. past a size hint) read as zeros.
// After decryption the 40 reserved bytes are zeroed: SQLite computed its WAL frame
// checksums over a page whose reserved bytes were zero.
//
// Files (for a database "N.sxi"):
//   N.sxi      database, created 0600 by this VFS;
//   N.sxc      its write-ahead log (SQLite would name it "N.sxi-wal"), created with
//              the database's mode; for a database not ending in ".sxi" the log is
//              the database name plus ".sxc";
//   N.sxi-shm  the WAL index, where SQLite puts it, with the database's mode.
// Only WAL journaling is allowed: PRAGMA journal_mode with any other value fails,
// and a rollback journal never receives a page image. Temporary files are refused;
// KeyConnection sets temp_store=MEMORY, and PRAGMA temp_store with another value
// fails. Memory mapping is off (it would hand SQLite ciphertext).
//
// Key: 32 bytes used directly as the AEAD key. No key derivation is needed: the key
// is 32 random bytes kept in a file (IndexKey.h), not a password. A file's copy of
// the key is zeroed when the file closes. A wrong key is told from damage by page 1:
// when page 1 does not open with the key, the key is wrong (SQLITE_NOTADB); when it
// does, any other page or committed frame that fails is damage (SQLITE_CORRUPT).
// During WAL recovery a frame that fails is treated as a torn write and ends the log,
// but only after page 1 proved the key right: a process with a wrong key must never
// make recovery drop committed frames.
//
// Limits: no protection against replaying older pages or frames of the same file;
// WAL frame headers, the WAL header and the WAL index stay in clear.
#pragma once

#include <sqlite3.h>

#include <QByteArray>

// The name to pass to sqlite3_open_v2 for an encrypted database.
inline constexpr const char kCipherVfsName[] = "sxcipher";

// Key length in bytes.
inline constexpr int kCipherKeySize = 32;

// Reserved bytes per page that the page format needs.
inline constexpr int kCipherReserveBytes = 40;

// The custom file-control opcode that hands a key to the database file (pArg points
// at kCipherKeySize bytes). KeyConnection is the one caller.
inline constexpr int kCipherKeyFileControl = 0x53584b01;

// Registers the VFS under kCipherVfsName (not as the default). Thread-safe and
// idempotent; false when libsodium cannot start or SQLite has no "unix" VFS.
bool RegisterCipherVfs();

// Keys a connection just opened on kCipherVfsName, before its first read: gives the
// key to the main database file, asks for kCipherReserveBytes on a database that does
// not exist yet and sets temp_store=MEMORY. Reads nothing, so a wrong key is only
// noticed by the first statement that reads (SQLITE_NOTADB). False when the key is
// not kCipherKeySize bytes, the connection's main database is not on this VFS, or a
// step fails. The caller may wipe its copy of the key afterwards.
bool KeyConnection(sqlite3* db, const QByteArray& key);
