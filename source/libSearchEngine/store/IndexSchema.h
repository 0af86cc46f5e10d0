// The tables of an index database, the statements the writer prepares and runs
// on it, the transaction and set-up statements both sides share, the format
// version and its upgrade steps. The search engine's queries live beside the
// searches (search/), the connection's pragmas in IdxSQLite3DB.cpp and one rename
// statement in IndexPrivate.cpp. Every value a statement here needs reaches it as
// a bound parameter (numbered ?1, ?2, ... in the order given); no value is ever
// written into a statement's text.
//
// Schema (format version 2398):
//   IndexVersion(name TEXT PRIMARY KEY, version INTEGER NOT NULL)
//       "Index" -> the format version; "FileText" -> the full-text part's version.
//   FileStat(id INTEGER PRIMARY KEY,   -- file id
//            mtime INTEGER NOT NULL,   -- seconds since the epoch
//            size INTEGER NOT NULL,    -- bytes
//            path TEXT NOT NULL,       -- the document's path (UTF-8)
//            parent INTEGER,           -- container's file id; NULL on disk
//            item INTEGER,             -- index inside the container; NULL on disk
//            present INTEGER NOT NULL DEFAULT 1)  -- 0 once marked removed
//       index FileStatPath on path (renames and archive members go by prefix).
//   FileExt(id INTEGER PRIMARY KEY, ext TEXT NOT NULL)  -- lower-case suffix, no dot
//       index FileExtExt on ext.
//   FileText: FTS4 table (docid = file id; ext not indexed; content tokenized by
//       "sxm", Unicode folding and one term per ideograph, so any letter case and
//       Chinese find the document; both columns stored through lz4c/lz4d, so
//       they read back as blobs of UTF-8: compare them as CAST(x AS TEXT)).
//   Trigger FileStatDeleted: deleting a FileStat row deletes the document's
//       FileExt and FileText rows, so one statement removes a whole document.
//
// Paths "below" a folder or archive P are those that start with P + "/"; they are
// selected as the byte range [P + "/", P + "0") ("0" follows "/" in UTF-8), which
// uses the path index and knows no wildcard characters.
//
// Versions. Before 746: not readable, created anew. 746..1002 (text in FileData,
// full-text index FileIndex): step A creates FileText and copies every document's
// stored text into it in transactions of 2048 rows, then records 1002. 1003..1234:
// step B drops the old tables and records 1235 for the index and for FileText.
// 1235 and above: nothing. Newly created databases record 2398 for both.
//
// Threads: the caller's connection, on the caller's thread.
#pragma once

class CIdxSQLite3DB;

inline constexpr int kIndexFormatVersion = 2398;
inline constexpr int kOldestReadableVersion = 746;  // 745 and below are created anew
inline constexpr int kVersionAfterStepA = 1002;
inline constexpr int kVersionAfterStepB = 1235;
inline constexpr int kUpgradeBatchRows = 2048;
inline constexpr const char kIndexVersionName[] = "Index";
inline constexpr const char kFileTextVersionName[] = "FileText";

// The full-text table of this format (kept when it exists: upgrade step A runs
// again after an interruption).
inline constexpr const char kSqlCreateFileText[] =
    "CREATE VIRTUAL TABLE IF NOT EXISTS FileText USING fts4(ext, content, notindexed=ext, "
    "tokenize=sxm, "
    "compress=lz4c, uncompress=lz4d)";

// --- Statements the writer prepares once per open (parameters in order) -------
// file id, modification time, size, path, container id or NULL, item index or NULL
inline constexpr const char kSqlInsertFile[] =
    "INSERT INTO FileStat(id, mtime, size, path, parent, item, present) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, 1)";
// file id, suffix
inline constexpr const char kSqlInsertExt[] = "INSERT INTO FileExt(id, ext) VALUES(?1, ?2)";
// file id, suffix, content (MakeIndexContent)
inline constexpr const char kSqlInsertText[] =
    "INSERT INTO FileText(docid, ext, content) VALUES(?1, ?2, ?3)";
// file id (a row when the full-text table holds one of that id)
inline constexpr const char kSqlTextExists[] = "SELECT 1 FROM FileText WHERE docid = ?1";
// content, file id (returns 0 changes when the document has no row)
inline constexpr const char kSqlUpdateText[] = "UPDATE FileText SET content = ?1 WHERE docid = ?2";
// modification time, size, file id
inline constexpr const char kSqlUpdateStat[] =
    "UPDATE FileStat SET mtime = ?1, size = ?2 WHERE id = ?3";
// file id
inline constexpr const char kSqlMarkRemoved[] = "UPDATE FileStat SET present = 0 WHERE id = ?1";
// file id
inline constexpr const char kSqlMarkReturned[] = "UPDATE FileStat SET present = 1 WHERE id = ?1";
// file id: all rows of the document (through the trigger)
inline constexpr const char kSqlDeleteRows[] = "DELETE FROM FileStat WHERE id = ?1";

// --- Queries (columns from 0) -------------------------------------------------
// 0: version (read as text, converted); no row on a database without a version
inline constexpr const char kSqlVersionQuery[] =
    "SELECT version FROM IndexVersion WHERE name = 'Index'";
// stepped through so that unreadable rows fail the check (content decompressed)
inline constexpr const char kSqlProbeQuery[] = "SELECT docid, length(content) FROM FileText";
// 0 file id
inline constexpr const char kSqlIdQuery[] = "SELECT id FROM FileStat";
// 0 file id, 1 modification time, 2 size, 3 present flag
inline constexpr const char kSqlStatQuery[] = "SELECT id, mtime, size, present FROM FileStat";
// 0 file id, 1 path
inline constexpr const char kSqlPathQuery[] = "SELECT id, path FROM FileStat";
// 0 file id, 1 container id, documents inside archives
inline constexpr const char kSqlParentQuery[] =
    "SELECT id, parent FROM FileStat WHERE parent IS NOT NULL";
// 0 file id, documents marked removed
inline constexpr const char kSqlRemovedQuery[] = "SELECT id FROM FileStat WHERE present = 0";
// 0 number of documents
inline constexpr const char kSqlCountQuery[] = "SELECT count(*) FROM FileStat";
// param extension; 0 path of each archive of that extension (also when marked removed)
inline constexpr const char kSqlArchiveQuery[] =
    "SELECT s.path FROM FileStat s JOIN FileExt e ON e.id = s.id WHERE e.ext = ?1";
// param old path (a trailing "/" is ignored); 0 file id, 1 path of the document at
// old and of every document below it
inline constexpr const char kSqlRenameQuery[] =
    "SELECT id, path FROM FileStat WHERE path = rtrim(?1, '/') "
    "OR (path >= rtrim(?1, '/') || '/' AND path < rtrim(?1, '/') || '0')";

// --- Other writes ---------------------------------------------------------------
// param extension: marks every document of that type removed (rows and known ids
// stay, so adding such a document again updates and returns it)
inline constexpr const char kSqlRemoveType[] =
    "UPDATE FileStat SET present = 0 WHERE id IN (SELECT id FROM FileExt WHERE ext = ?1)";
// param archive path: marks every member of the archive removed
inline constexpr const char kSqlRemoveMembers[] =
    "UPDATE FileStat SET present = 0 WHERE path >= ?1 || '/' AND path < ?1 || '0'";
// Renames. Path statement: new id, new path, old id.
inline constexpr const char kSqlRenamePath[] =
    "UPDATE FileStat SET id = ?1, path = ?2 WHERE id = ?3";
// Id statements: new id, old id (the target's rows must be deleted first).
inline constexpr const char kSqlRenameStatId[] = "UPDATE FileStat SET id = ?1 WHERE id = ?2";
inline constexpr const char kSqlRenameTextId[] = "UPDATE FileText SET docid = ?1 WHERE docid = ?2";
inline constexpr const char kSqlRenameExtId[] = "UPDATE FileExt SET id = ?1 WHERE id = ?2";
// Extension removal: old id. Extension insert: new id, suffix.
inline constexpr const char kSqlDeleteExt[] = "DELETE FROM FileExt WHERE id = ?1";
inline constexpr const char kSqlReplaceExt[] =
    "INSERT OR REPLACE INTO FileExt(id, ext) VALUES(?1, ?2)";

// --- Set-up, transactions, merge ----------------------------------------------
// The writer's set-up after opening: the log is folded only by its merges.
inline constexpr const char kSqlWriterSetUp[] = "PRAGMA wal_autocheckpoint=0;";
// The search program's set-up after opening: its connections never write.
inline constexpr const char kSqlReaderSetUp[] = "PRAGMA query_only=1;";
inline constexpr const char kSqlBegin[] = "begin transaction;";
inline constexpr const char kSqlCommit[] = "commit transaction;";
inline constexpr const char kSqlRollback[] = "rollback transaction;";
// A rename or a type removal inside the open transaction, undone alone on a
// failure. A document's own writes take no savepoint: the writer deletes the rows
// a failed document wrote instead (a savepoint makes the full-text table write
// out its pending terms).
inline constexpr const char kSqlSavepoint[] = "savepoint doc;";
inline constexpr const char kSqlReleaseSavepoint[] = "release savepoint doc;";
inline constexpr const char kSqlRollbackToSavepoint[] = "rollback transaction to savepoint doc;";
// Merge: end the open transaction, fold the log, begin the next transaction. With
// readers running the fold copies what it can without waiting for them; without
// readers it folds everything and truncates the log.
inline constexpr const char kSqlMergeBegin[] = "commit transaction;";
inline constexpr const char kSqlMergeWithReaders[] = "PRAGMA wal_checkpoint(PASSIVE);";
inline constexpr const char kSqlMergeAlone[] = "PRAGMA wal_checkpoint(TRUNCATE);";
inline constexpr const char kSqlMergeEnd[] = "begin transaction;";

// --- Schema, version, upgrade (throw CIdxSQLite3Exception) ------------------------
// Creates the tables of a new, empty database in one transaction and records
// kIndexFormatVersion for the index and for FileText.
void CreateIndexSchema(CIdxSQLite3DB& db);
// The stored format version; -1 when there is none (no row). A database that
// cannot be read throws.
int ReadIndexVersion(CIdxSQLite3DB& db);
// Upgrade step A (746..1002 -> 1002) and step B (1003..1234 -> 1235).
void RunUpgradeStepA(CIdxSQLite3DB& db);
void RunUpgradeStepB(CIdxSQLite3DB& db);
// Brings a database of the given stored version up to date (steps by the table
// above); false, nothing changed, when version is below kOldestReadableVersion.
bool UpgradeIndexFormat(CIdxSQLite3DB& db, int version);
