// Creates the file-type table and ExtSupportStat with their default rows; the
// table layouts are described in the header. Runs on the settings store's
// caller thread, on the read-write connection it is given.
#include "settings/FileTypeTable.h"

#include <QVariantList>

#include "log/Logger.h"
#include "rules/IndexRule.h"
#include "settings/CppSQLite3DB.h"
#include "settings/CppSQLite3Exception.h"

namespace {

// There is no "if not exists" here: creating the table over an existing one fails, and the
// exception reaches the caller of CreateFileTypeTable.
const char* const kCreateFileTypeTable =
    "CREATE TABLE FileType(ext TEXT NOT NULL UNIQUE, stat INTEGER DEFAULT 1, "
    "total INTEGER DEFAULT 0, rule TEXT DEFAULT '');";
// Names only ext, so stat, total and rule start as the column defaults 1, 0 and ''. The rule is
// then filled in by kSetFileTypeRules.
const char* const kInsertFileType = "INSERT INTO FileType(ext) VALUES(?);";
// Has no WHERE and so overwrites the rule of every row; it fits only a table that has just been
// seeded, before any rule of the user's is in it.
const char* const kSetFileTypeRules = "UPDATE FileType SET rule = ?;";
const char* const kInsertFileTypeRow =
    "INSERT INTO FileType(ext, stat, total, rule) VALUES(?, ?, ?, ?);";
// The column order is the one ReadFileTypeRows reads by position, so the two must change together.
const char* const kSelectFileTypeRows =
    "SELECT ext, stat, total, rule FROM FileType ORDER BY rowid;";

// Unlike the FileType statement, this one may run on a store that already has the table, and then
// leaves the table as it is.
const char* const kCreateExtSupportStat =
    "CREATE TABLE if not exists ExtSupportStat( `id` INTEGER PRIMARY KEY AUTOINCREMENT, `ext` "
    "TEXT UNIQUE, `stat` INTEGER DEFAULT 1);";
const char* const kInsertSupported = "INSERT INTO ExtSupportStat(ext) VALUES(?);";
// Writes stat 0 explicitly, because the column default of 1 is what marks the extensions inserted
// by kInsertSupported as yielding text.
const char* const kInsertUnsupported = "INSERT INTO ExtSupportStat(ext, stat) VALUES(?, 0);";

// The order counts: types are inserted one by one, so a position here becomes the rowid order in
// which the table is read back. An extension must not appear twice in the lists joined by
// DefaultFileTypes, as the second insert would break the UNIQUE constraint.
const QStringList kCommonTypes = {".txt", ".doc", ".ppt",   ".xls",  ".docx", ".pptx", ".xlsx",
                                  ".wps", ".et",  ".dps",   ".docm", ".pptm", ".xlsm", ".pdf",
                                  ".ofd", ".pps", ".xmind", ".mmap", ".xlsb"};
const QStringList kChineseTypes = {".eip", ".eis", ".eid"};
const QStringList kOpenDocumentTypes = {".odt",  ".ods",  ".odp",  ".odg", ".fodp",
                                        ".fodt", ".fods", ".fodg", ".dot", ".dotx",
                                        ".dotm", ".pot",  ".potx", ".potm"};

// Files of these types yield text: documents, notes, mind maps, office, text,
// code, web and binaries; then archives; then images.
const QStringList kSupportedDocuments = {
    ".tex",   ".ced",     ".ctp",     ".eml",  ".xmind", ".mmap",  ".lighten", ".mm",     ".smm",
    ".eddx",  ".emmx",    ".enex",    ".enbx", ".pdf",   ".ofd",   ".wps",     ".et",     ".dps",
    ".eid",   ".eis",     ".eip",     ".doc",  ".ppt",   ".xls",   ".docx",    ".pptx",   ".xlsx",
    ".docm",  ".pptm",    ".xlsm",    ".xlsb", ".fodp",  ".fods",  ".fodt",    ".fodg",   ".odt",
    ".ods",   ".odp",     ".odg",     ".dot",  ".dotx",  ".dotm",  ".pot",     ".potx",   ".potm",
    ".pages", ".numbers", ".keynote", ".txt",  ".md",    ".json",  ".cuh",     ".cu",     ".h",
    ".c",     ".cpp",     ".cc",      ".hpp",  ".ipp",   ".asm",   ".cxx",     ".sh",     ".java",
    ".cs",    ".sql",     ".py",      ".rb",   ".go",    ".swift", ".lua",     ".asp",    ".aspx",
    ".html",  ".htm",     ".php",     ".js",   ".css",   ".vue",   ".log",     ".README", ".xml",
    ".exe",   ".dll",     ".so",      ".dylib"};
const QStringList kSupportedArchives = {".7z",  ".bz2", ".bzip2", ".tbz2", ".tbz", ".gz",   ".gzip",
                                        ".tgz", ".tar", ".xz",    ".txz",  ".zip", ".zipx", ".apm",
                                        ".ar",  ".a",   ".deb",   ".lib",  ".arj", ".cpio", ".dmg",
                                        ".lzh", ".lha", ".lzma",  ".mslz", ".rar", ".rar5", ".r00",
                                        ".rpm", ".001", ".xar",   ".pkg",  ".z",   ".taz"};
const QStringList kSupportedImages = {".bmp",  ".dib", ".jpeg", ".jpg", ".jpe", ".jp2", ".png",
                                      ".webp", ".pbm", ".pgm",  ".pxm", ".pnm", ".sr",  ".ras",
                                      ".tiff", ".tif", ".exr",  ".hdr", ".pic", ".gif"};
// Files of these types yield no text.
const QStringList kUnsupportedTypes = {".vmdk", ".vhd", ".vhdx", ".qcow", ".qcow2", ".mp4",
                                       ".wmv",  ".mkv", ".mp3",  ".avi",  ".wav",   ".mui",
                                       ".bin",  ".msc", ".rsp",  ".db",   ".tmp"};

// Runs the statement once per extension, in list order, with the extension as its single bound
// value. The first failure throws out of the loop, so later extensions are not tried; rows already
// inserted are not taken back here.
void InsertEach(CppSQLite3DB& db, const char* statement, const QStringList& exts) {
    const QString sql = QString::fromUtf8(statement);
    for (const QString& ext : exts) {
        db.ExecSql(sql, {ext});
    }
}

}  // namespace

// The 19 common types come first in both cases: 19 + 3 gives 22 under a Chinese locale, 19 + 14
// gives 33 under any other.
QStringList DefaultFileTypes(QLocale::Language language) {
    return kCommonTypes + (language == QLocale::Chinese ? kChineseTypes : kOpenDocumentTypes);
}

// Works in three steps that depend on each other: create the table, insert the types, then set the
// rule on all rows at once. No transaction is begun here, so a caller that wants all or nothing
// has to open one around the call.
bool CreateFileTypeTable(CppSQLite3DB& db, QLocale::Language language) {
    db.ExecSqlUtf8(kCreateFileTypeTable);
    InsertEach(db, kInsertFileType, DefaultFileTypes(language));
    CIndexRule rule;
    rule.SetDefault(IndexRuleExclude);
    // The rule is turned into text once and bound as a value, so every default type starts with
    // the identical rule text.
    db.ExecSql(QString::fromUtf8(kSetFileTypeRules), {rule.ToXml()});
    return true;
}

// Takes the rows as given: no default types are added and no default rule is set. An empty list
// leaves an empty table, and a repeated ext breaks the UNIQUE constraint and throws, so the rows
// must be distinct, as SalvageFileTypes makes them.
void CreateFileTypeTable(CppSQLite3DB& db, const QList<SFileTypeRow>& rows) {
    db.ExecSqlUtf8(kCreateFileTypeTable);
    const QString insert = QString::fromUtf8(kInsertFileTypeRow);
    for (const SFileTypeRow& row : rows) {
        // The values are bound by position and must stay in the order of the columns in
        // kInsertFileTypeRow.
        db.ExecSql(insert, {row.ext, row.stat, row.total, row.rule});
    }
}

// Gives the rows in the order they were inserted, so passing them to the row-taking
// CreateFileTypeTable or to CRulesCopy::Write keeps that order.
QList<SFileTypeRow> ReadFileTypeRows(CppSQLite3DB& db) {
    QList<SFileTypeRow> rows;
    for (auto q = db.QueryUtf8(kSelectFileTypeRows); !q.IsDone(); q.Step()) {
        // The null values passed here are not the column defaults: a NULL stat is read as 0, not
        // as 1.
        rows.append({QString::fromUtf8(q.TextValue(0, "")), q.IntValue(1, 0), q.IntValue(2, 0),
                     QString::fromUtf8(q.TextValue(3, ""))});
    }
    return rows;
}

bool CreateExtSupportStat(CppSQLite3DB& db) {
    try {
        db.ExecSqlUtf8(kCreateExtSupportStat);
    } catch (const CppSQLite3Exception& e) {
        SX_LOG(QStringLiteral("ExtSupportStat not created: %1").arg(e.ErrorMessage()));
        // The one path that returns false; without the table there is nothing to seed.
        return false;
    }
    // An extension already present ends the seeding: the table then holds the
    // seed already, and its rows, user-made ones included, stay as they are.
    try {
        // Both inserts share one try block, so a failure among the supported types also skips the
        // unsupported ones. If ".tex", the first entry, is already there, nothing at all is added.
        InsertEach(db, kInsertSupported,
                   kSupportedDocuments + kSupportedArchives + kSupportedImages);
        InsertEach(db, kInsertUnsupported, kUnsupportedTypes);
    } catch (const CppSQLite3Exception& e) {
        SX_LOG(QStringLiteral("ExtSupportStat seeding ended: %1").arg(e.ErrorMessage()));
    }
    return true;
}
