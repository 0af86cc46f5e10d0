// What the index writer (index service) and the search engine (search program)
// both rely on about one volume's index files: the index name, the files and
// where they lie, the content stored per document, the keyed connection and the
// damage marker. The schema, statements and versions are in IndexSchema.h.
//
// Index name. MakeIndexName(root): every "/" and ":" of the root becomes ".",
// leading and trailing dots are removed ("/media/user/DISK" and
// "/media/user/DISK/" give "media.user.DISK", "/" gives ""). That alone is
// ambiguous ("/a.b", "/a/b" and "/a:b" all give "a.b"; "//a" and "/a." give "a"),
// and two volumes must never share one index. So the plain name is kept only for
// a root that is "/" or an absolute path whose components are all non-empty and
// contain no "." or ":" (after trailing "/" are dropped): there the mapping can be
// undone, so such names never collide. Any other root gets its plain name, "..",
// and the 16 lower-case hex digits of the XXH3-64 hash of the root (without
// trailing "/"): "/media/a.b" -> "media.a.b..<hash>". ".." never occurs in a plain
// name of the first kind, so the two kinds never meet either.
//
// Files, with the index folder D and the name N:
//   D/N.sxi      the index database (encrypted pages);
//   D/N.sxc      its write-ahead log ("cache"), named so by the cipher VFS;
//   D/N.sxi-shm  the log's shared-memory index (SQLite's place beside the file).
// A database is only ever deleted together with its log and its log index, with
// every connection closed; the log of a database that is kept is never deleted.
// All three are owner-only (0600), also when the service runs as root: the
// cipher VFS creates them so.
//
// Damage marker: the setting named by the index file's full path in the settings
// store holds "1" while the index is known to be damaged and "0" once it has been
// prepared; a missing setting counts as "0", any value that converts to a
// non-zero number as damaged.
//
// File id: CDocFile::MakeFileId (libFile/DocFile.h), the XXH3-64 hash (seed 0)
// of the path's UTF-8 bytes; an archive member's path is the container's path,
// "/" and the member's path.
//
// Threads: any thread; the functions hold no state.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class CIdxSQLite3DB;

inline constexpr const char kIndexFileSuffix[] = ".sxi";
inline constexpr const char kCacheFileSuffix[] = ".sxc";

// The index name of the volume whose root path is root (see above).
QString MakeIndexName(const QString& root);
// The index folder D of this installation, cleaned: the setting "IndexDbDir" when
// it is not blank (not created here), else the data root's "data" folder. Reads
// the settings store (InitSettings first).
QString GetIndexFolder();
// D joined with N + ".sxi" (no folder is created).
QString MakeIndexFilePath(const QString& indexDir, const QString& indexName);
// The cache (write-ahead log) and the log index of an index file: "N.sxc" and
// "N.sxi-shm" for "N.sxi" (a file of another name F has "F.sxc" and "F-shm").
QString IndexCacheFilePath(const QString& indexFile);
QString IndexWalIndexFilePath(const QString& indexFile);
// The index file, its cache and its log index, in that order.
QStringList IndexFilePaths(const QString& indexFile);
// Deletes the index file, its cache and its log index together; missing files are
// no error. False (logged) when an existing one could not be removed. Every
// connection to the file must be closed first.
bool RemoveIndexFiles(const QString& indexFile);
// Sets 0600 on those of the three files that exist (the writer's mode step after
// creating and preparing an index); false (logged) on a failure.
bool RestrictIndexFileModes(const QString& indexFile);

// The content stored for a document: its complete base name, "\n", then its
// extracted text; the base name alone when the text is empty.
QString MakeIndexContent(const QString& baseName, const QString& text);
// The same content encoded as UTF-8, made without a UTF-16 copy of the text.
QByteArray MakeIndexContentUtf8(const QString& baseName, const QString& text);

// Opens db on an index file with the installation's index key (IndexKey.h) and
// the index set-up (CIdxSQLite3DB::OpenAndConfigure, mode 4); read-write opens
// create a missing file. Throws CIdxSQLite3Exception; a key that cannot be had
// throws SQLITE_AUTH, never NOTADB.
void OpenIndexDatabase(CIdxSQLite3DB& db, const QString& indexFile, bool readOnly,
                       bool sharedCache = true);

// Whether the damage marker of indexFile is set.
bool IsIndexMarkedDamaged(const QString& indexFile);
// Stores "1" (damaged) or "0"; false when the settings store refused (logged).
bool SetIndexDamageMarker(const QString& indexFile, bool damaged);
