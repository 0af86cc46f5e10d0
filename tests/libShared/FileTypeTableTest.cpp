// File-type table and ExtSupportStat builders on real SQLite files: the default
// types for a Chinese and a non-Chinese locale with their stored rules, the
// extension support seed, and how each builder reports failures.
#include <gtest/gtest.h>

#include <QStringList>
#include <string>

#include "TestEnvironment.h"
#include "rules/IndexRule.h"
#include "settings/CppSQLite3DB.h"
#include "settings/CppSQLite3Exception.h"
#include "settings/FileTypeTable.h"

namespace {

// These lists are compared element by element with the rows in table order, so a changed order
// fails just as a lost type does. This one has 19 entries.
const QStringList kCommon = {".txt", ".doc", ".ppt",   ".xls",  ".docx", ".pptx", ".xlsx",
                             ".wps", ".et",  ".dps",   ".docm", ".pptm", ".xlsm", ".pdf",
                             ".ofd", ".pps", ".xmind", ".mmap", ".xlsb"};
// Has 14 entries, which follow the common ones for any language here but Chinese: 19 + 14 = 33.
const QStringList kOpenDocument = {".odt",  ".ods", ".odp",  ".odg",  ".fodp", ".fodt", ".fods",
                                   ".fodg", ".dot", ".dotx", ".dotm", ".pot",  ".potx", ".potm"};

// Only the folder is made here. The database file appears with the first writable open, so a test
// that needs a read-only handle must open it for writing once before.
std::string NewDb(const QString& folder) {
    return (sxtest::MakeTempDir(folder) + "/settings.db").toStdString();
}

// The text must hold %1, which becomes the table name.
QString Sql(const char* text) {
    return QString(text).arg(kFileTypeTable);
}

// Collects column 0 of each row in the order the query gives. A query without rows yields an empty
// list.
QStringList ReadExts(CppSQLite3DB& db, const QString& sql) {
    QStringList exts;
    for (auto q = db.Query(sql); !q.IsDone(); q.Step()) {
        exts << QString::fromUtf8(q.TextValue(0));
    }
    return exts;
}

// Reads the first row without testing IsDone, so the query must yield one. A count(*) does even on
// an empty table.
int Count(CppSQLite3DB& db, const QString& sql) {
    return db.Query(sql).IntValue(0);
}

}  // namespace

TEST(FileTypeTableTest, DefaultTypesFollowTheLocaleLanguage) {
    struct Case {
        QLocale::Language language;
        QStringList expected;
    };
    // German stands beside English to show that the longer list is not tied to one language.
    const Case kCases[] = {
        {QLocale::Chinese, kCommon + QStringList{".eip", ".eis", ".eid"}},
        {QLocale::English, kCommon + kOpenDocument},
        {QLocale::German, kCommon + kOpenDocument},
    };
    for (const auto& c : kCases) {
        // Each round needs a database without the table, because creating it a second time throws.
        const std::string path = NewDb("types");
        CppSQLite3DB db;
        db.Open(path.c_str(), false);
        EXPECT_TRUE(CreateFileTypeTable(db, c.language));
        // Rows are added one after another, so the rowid order shows the order of insertion.
        EXPECT_EQ(ReadExts(db, Sql("SELECT ext FROM %1 ORDER BY rowid")), c.expected);
        EXPECT_EQ(DefaultFileTypes(c.language), c.expected);
        // Inserted with their extension only: the defaults are neither counted nor excluded.
        EXPECT_EQ(Count(db, Sql("SELECT count(*) FROM %1 WHERE stat = 5 OR total <> 0")), 0);
    }
    // The sizes are written out as a check on the lists above: 19 + 3 = 22 for Chinese, 19 + 14 =
    // 33 otherwise.
    EXPECT_EQ(DefaultFileTypes(QLocale::Chinese).size(), 22);
    EXPECT_EQ(DefaultFileTypes(QLocale::French).size(), 33);
}

TEST(FileTypeTableTest, EveryDefaultTypeCarriesTheDefaultExcludeRule) {
    const std::string path = NewDb("rules");
    CppSQLite3DB db;
    db.Open(path.c_str(), false);
    CreateFileTypeTable(db, QLocale::English);
    const QStringList kSystemFolders = {"/boot", "/boot/efi", "/dev", "/recovery",
                                        "/run",  "/sys",      "/tmp", "/usr/tmp"};
    int rows = 0;
    for (auto q = db.Query(Sql("SELECT ext, stat, total, rule FROM %1")); !q.IsDone(); q.Step()) {
        // Counted because the checks in the loop would pass unseen if the query gave no rows.
        ++rows;
        CIndexRule rule;
        // A rule that does not parse ends the test here, since its type and paths would mean
        // nothing. The message names the extension.
        ASSERT_TRUE(rule.FromXml(QString::fromUtf8(q.TextValue("rule")))) << q.TextValue(0);
        EXPECT_EQ(rule.GetType(), 2);
        EXPECT_EQ(rule.GetPaths(), kSystemFolders);
        EXPECT_NE(q.IntValue("stat"), 5);
    }
    EXPECT_EQ(rows, 33);
    // The stored text itself is checked, as a successful parse need not prove the exact header
    // line or the closing newline. Any row would serve.
    const QString firstRule =
        QString::fromUtf8(db.QueryUtf8("SELECT rule FROM FileType").TextValue(0));
    EXPECT_TRUE(
        firstRule.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"));
    EXPECT_TRUE(firstRule.endsWith("</dataObj>\n</boost_serialization>\n"));
}

TEST(FileTypeTableTest, CreateFileTypeTablePassesFailuresOn) {
    const std::string path = NewDb("typefail");
    CppSQLite3DB db;
    db.Open(path.c_str(), false);
    CreateFileTypeTable(db, QLocale::English);
    // The table is there already, and the caller must learn that by exception, not by a false
    // result.
    EXPECT_THROW(CreateFileTypeTable(db, QLocale::English), CppSQLite3Exception);

    const std::string other = NewDb("typefail-ro");
    // SQLite does not create a file on a read-only open, so it has to exist before the second
    // handle opens it.
    CppSQLite3DB(/*creates the empty file*/).Open(other.c_str(), false);
    CppSQLite3DB readOnly;
    readOnly.Open(other.c_str(), true);
    try {
        CreateFileTypeTable(readOnly, QLocale::English);
        // Reached only when the call returns normally. Without it, a missing exception would let
        // the test pass.
        ADD_FAILURE() << "no exception";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.ErrorCode(), 8);  // SQLITE_READONLY
    }
}

TEST(FileTypeTableTest, ExtSupportStatSeed) {
    const std::string path = NewDb("support");
    CppSQLite3DB db;
    db.Open(path.c_str(), false);
    db.ExecSql("BEGIN;");  // framed as the store's creation frames it: one commit
    EXPECT_TRUE(CreateExtSupportStat(db));
    db.ExecSql("COMMIT;");
    EXPECT_EQ(Count(db, "SELECT count(*) FROM ExtSupportStat"), 156);
    EXPECT_EQ(Count(db, "SELECT count(*) FROM ExtSupportStat WHERE stat = 1"), 139);
    EXPECT_EQ(Count(db, "SELECT count(*) FROM ExtSupportStat WHERE stat = 0"), 17);
    // Together with the count of 139 this fixes the order: supported types take ids 1 to 139, and
    // the 17 others follow from 140 to 156.
    EXPECT_EQ(Count(db, "SELECT count(*) FROM ExtSupportStat WHERE stat = 1 AND id > 139"), 0);

    struct Row {
        int id;
        const char* ext;
        int stat;
    };
    // Samples both ends and the border between the groups: id 139 is still supported, id 140 is
    // the first that is not.
    const Row kRows[] = {{1, ".tex", 1},    {14, ".pdf", 1},  {80, ".README", 1}, {85, ".dylib", 1},
                         {86, ".7z", 1},    {119, ".taz", 1}, {120, ".bmp", 1},   {139, ".gif", 1},
                         {140, ".vmdk", 0}, {156, ".tmp", 0}};
    for (const auto& row : kRows) {
        auto q = db.Query("SELECT ext, stat FROM ExtSupportStat WHERE id = ?", {row.id});
        // Stops before a column is read from a row that is not there.
        ASSERT_FALSE(q.IsDone()) << row.id;
        EXPECT_STREQ(q.TextValue(0), row.ext) << row.id;
        EXPECT_EQ(q.IntValue(1), row.stat) << row.id;
    }
    // SQLite compares text with = case-sensitively by default, so the seeded .README must not be
    // found in lower case.
    EXPECT_EQ(Count(db, "SELECT count(*) FROM ExtSupportStat WHERE ext = '.readme'"), 0);
}

TEST(FileTypeTableTest, ExtSupportStatOnExistingTableKeepsItsRows) {
    const std::string path = NewDb("support-again");
    CppSQLite3DB db;
    db.Open(path.c_str(), false);
    db.ExecSql("BEGIN;");
    CreateExtSupportStat(db);
    db.ExecSql("COMMIT;");
    // One seeded row is changed and one row is added, so that a second seeding could betray itself
    // by resetting the first or dropping the second.
    db.ExecSql("UPDATE ExtSupportStat SET stat = 0 WHERE ext = ?;", {".pdf"});
    db.ExecSql("INSERT INTO ExtSupportStat(ext, stat) VALUES(?, ?);", {".xyz", 1});

    EXPECT_TRUE(CreateExtSupportStat(db));
    // 156 seeded rows and the added one make 157. The stat of .pdf stays 0 although the seed gives
    // it 1.
    EXPECT_EQ(Count(db, "SELECT count(*) FROM ExtSupportStat"), 157);
    EXPECT_EQ(Count(db, "SELECT stat FROM ExtSupportStat WHERE ext = '.pdf'"), 0);
}

TEST(FileTypeTableTest, ExtSupportStatNeverThrows) {
    const std::string path = NewDb("support-ro");
    CppSQLite3DB(/*creates the empty file*/).Open(path.c_str(), false);
    CppSQLite3DB readOnly;
    readOnly.Open(path.c_str(), true);
    EXPECT_FALSE(CreateExtSupportStat(readOnly));  // the table cannot be created

    CppSQLite3DB writer;
    writer.Open(path.c_str(), false);
    writer.ExecSql(
        "CREATE TABLE ExtSupportStat( `id` INTEGER PRIMARY KEY AUTOINCREMENT, `ext` TEXT UNIQUE, "
        "`stat` INTEGER DEFAULT 1);");
    readOnly.Open(path.c_str(), true);
    EXPECT_TRUE(CreateExtSupportStat(readOnly));  // seeding fails quietly, table kept
    // A true result therefore tells that the table exists, not that it was filled.
    EXPECT_EQ(Count(writer, "SELECT count(*) FROM ExtSupportStat"), 0);
}
