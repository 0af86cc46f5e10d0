// The index format: index names (with the roots whose plain names collide),
// file paths, stored content, the schema with its statements and full-text
// matches in any letter case and in Chinese, the rename and removal statements,
// upgrades from databases of older layouts, the damage marker and removal of an
// index's files.
#include "store/IndexFormat.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSet>
#include <functional>

#include "DocFile.h"
#include "IndexDbFixture.h"
#include "TestEnvironment.h"
#include "settings/SettingAccess.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IndexSchema.h"

namespace {

// The id as 16 hexadecimal digits with leading zeros. The cast to unsigned keeps a negative id
// from printing a minus sign: 255 gives 00000000000000ff and -1 gives sixteen f's.
QString HashOf(const QString& root) {
    return QStringLiteral("%1").arg(static_cast<quint64>(CDocFile::MakeFileId(root)), 16, 16,
                                    QLatin1Char('0'));
}

// A new index database with this format's schema, open read-write.
class IndexDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_file = sxtest::NewIndexFile("format");
        OpenIndexDatabase(m_db, m_file, false);
        CreateIndexSchema(m_db);
    }

    // Writes a document's rows as the writer does; returns its file id.
    qint64 AddDoc(const QString& path, const QString& text, qint64 containerId = 0, int item = 0) {
        // The fixed modification time and the size, counted in QString's UTF-16 units, are what
        // tests later expect in the stat rows: "other words" is stored as 1700000000 and 11.
        const CDocFile doc({path, text, 1700000000, text.size(), containerId, item});
        CIdxSQLite3Statement file = m_db.PrepareStatement(kSqlInsertFile);
        file.Bind(1, doc.GetFileId());
        file.Bind(2, doc.GetModifyTime());
        file.Bind(3, doc.GetSize());
        file.Bind(4, doc.GetFilePath());
        // A container id of 0 stands for a file on disk and leaves both columns NULL. The item
        // alone can't tell the two apart, since 0 is also a member's valid position in its
        // archive.
        if (containerId != 0) {
            file.Bind(5, containerId);
            file.Bind(6, item);
        } else {
            file.BindNull(5);
            file.BindNull(6);
        }
        file.ExecSql();
        CIdxSQLite3Statement ext = m_db.PrepareStatement(kSqlInsertExt);
        ext.Bind(1, doc.GetFileId());
        ext.Bind(2, doc.GetSuffix());
        ext.ExecSql();
        // The three rows share one id, which is what lets a full-text match be joined back to a
        // path. The base name goes in front of the text, so a document is found by its name as
        // well.
        CIdxSQLite3Statement content = m_db.PrepareStatement(kSqlInsertText);
        content.Bind(1, doc.GetFileId());
        content.Bind(2, doc.GetSuffix());
        content.Bind(3, MakeIndexContent(doc.GetBaseName(), doc.GetText()));
        content.ExecSql();
        return doc.GetFileId();
    }

    // Paths of the documents whose content matches expression, sorted.
    QStringList Match(const QString& expression) {
        // The inner join drops a match whose docid has no FileStat row. A test that changes ids
        // therefore sees its document vanish here if the two tables no longer agree.
        CIdxSQLite3Statement match = m_db.PrepareStatement(
            "SELECT s.path FROM FileText t JOIN FileStat s ON s.id = t.docid "
            "WHERE FileText MATCH ?1 ORDER BY s.path");
        match.Bind(1, expression);
        QStringList paths;
        for (CIdxSQLite3Query query = match.Query(); !query.IsDone(); query.Step()) {
            paths << QString::fromUtf8(query.TextValue(0));
        }
        return paths;
    }

    // Runs a statement of one text parameter; returns the paths its query gives.
    QStringList PathsOf(const char* sql, const QString& value) {
        // The statements passed in may select other columns before the path, so the last column is
        // taken. The result is sorted here because the order of rows is not what these tests
        // check.
        CIdxSQLite3Statement statement = m_db.PrepareStatement(sql);
        statement.Bind(1, value);
        QStringList paths;
        for (CIdxSQLite3Query query = statement.Query(); !query.IsDone(); query.Step()) {
            paths << QString::fromUtf8(query.TextValue(query.ColumnCount() - 1));
        }
        paths.sort();
        return paths;
    }

    void RunWithText(const char* sql, const QString& value) {
        CIdxSQLite3Statement statement = m_db.PrepareStatement(sql);
        statement.Bind(1, value);
        statement.ExecSql();
    }

    // Binds by position. The rename statements take the new id first and the old one second;
    // swapped, they would look for a row under the new id and change nothing.
    void RunWithIds(const char* sql, qint64 first, qint64 second) {
        CIdxSQLite3Statement statement = m_db.PrepareStatement(sql);
        statement.Bind(1, first);
        statement.Bind(2, second);
        statement.ExecSql();
    }

    QString m_file;
    CIdxSQLite3DB m_db;
};

}  // namespace

TEST(IndexNameTest, PlainNamesForReversibleRootsHashedNamesOtherwise) {
    struct Case {
        const char* root;
        QString name;
    };
    // A plain name drops the leading slash and turns the others into dots. It is kept only if
    // reading it back gives the root: "media.a.b" reads back as /media/a/b, so /media/a.b needs
    // the hash, and so does "relative/a", which has no leading slash to restore. Slashes at the
    // end are cut before hashing, which is why /media/a.b/ expects the hash of /media/a.b.
    const Case kCases[] = {
        {"/", ""},
        {"/media/user/DISK", "media.user.DISK"},
        {"/media/user/DISK/", "media.user.DISK"},
        {"/media/user/DISK//", "media.user.DISK"},
        {"/home", "home"},
        {"/mnt/Ünïcode 盘", QString::fromUtf8("mnt.Ünïcode 盘")},
        {"/media/a.b", "media.a.b.." + HashOf("/media/a.b")},
        {"/media/a.b/", "media.a.b.." + HashOf("/media/a.b")},
        {"/media/a:b", "media.a.b.." + HashOf("/media/a:b")},
        {"/a.", "a.." + HashOf("/a.")},
        {"//a", "a.." + HashOf("//a")},
        {"/a//b", "a..b.." + HashOf("/a//b")},
        {"relative/a", "relative.a.." + HashOf("relative/a")},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(MakeIndexName(QString::fromUtf8(c.root)), c.name) << c.root;
    }
}

TEST(IndexNameTest, RootsWithTheSamePlainNameNeverShareAnIndex) {
    // Within a group the roots differ only in where slashes, dots and colons stand, so replacing
    // separators by dots makes them alike: all of the first group would become "media.a.b".
    const QStringList kGroups[] = {
        {"/media/a.b", "/media/a/b", "/media/a:b", "/media.a/b", "/media:a.b", "media/a/b"},
        {"/a", "//a", "/a.", "/.a", "/a:", ":/a"},
        {"/x/y.z", "/x/y/z", "/x.y.z", "/x.y/z"},
    };
    for (const QStringList& roots : kGroups) {
        QSet<QString> names;
        for (const QString& root : roots) {
            names.insert(MakeIndexName(root));
        }
        // The set swallows duplicates, so it is as large as the list only if every root got a name
        // of its own.
        EXPECT_EQ(names.size(), roots.size()) << roots.join(' ').toStdString();
    }
}

TEST(IndexNameTest, FilesOfAnIndexLieBesideEachOther) {
    // The root directory has an empty name, so its index file is the bare extension. The log
    // replaces that extension with .sxc, while the log's index appends -shm to the whole database
    // name.
    const QString file = MakeIndexFilePath("/data/index", MakeIndexName("/"));
    EXPECT_EQ(file, "/data/index/.sxi");
    EXPECT_EQ(IndexCacheFilePath(file), "/data/index/.sxc");
    EXPECT_EQ(IndexWalIndexFilePath(file), "/data/index/.sxi-shm");
    // A folder given with a slash at its end must not yield a double one. The dots inside the name
    // stay too: just the final .sxi is exchanged for .sxc.
    const QString disk = MakeIndexFilePath("/data/index/", "media.user.DISK");
    EXPECT_EQ(IndexFilePaths(disk),
              QStringList({"/data/index/media.user.DISK.sxi", "/data/index/media.user.DISK.sxc",
                           "/data/index/media.user.DISK.sxi-shm"}));
}

// A dot in the base name is kept, and a document without text gets no newline after its name.
TEST(IndexNameTest, ContentIsBaseNameNewlineTextOrTheBaseNameAlone) {
    EXPECT_EQ(MakeIndexContent("report.2024", "annual\ntext"), "report.2024\nannual\ntext");
    EXPECT_EQ(MakeIndexContent("empty", ""), "empty");
}

// The UTF-8 form the writer binds holds the same bytes as the text form converted,
// whether the name fits in front of the converted text in place or not.
TEST(IndexNameTest, Utf8ContentIsTheContentsBytes) {
    struct Case {
        const char* name;
        QString baseName;
        QString text;
    };
    // The rows vary how far the text grows in UTF-8. An ASCII unit stays one byte, an ideograph
    // becomes three, and a surrogate pair turns two units into four bytes. A lone surrogate has no
    // valid encoding, so both paths must put the same substitute in its place.
    const Case kCases[] = {
        {"ASCII", "report.2024", "annual\ntext"},
        {"no text", "empty", ""},
        {"no name", "", "text"},
        {"ideographs only: no room left", QString::fromUtf8("报告"),
         QString::fromUtf8("年度报告年度报告")},
        {"a pair of surrogates", "emoji", QString::fromUtf8("a\xF0\x9F\x98\x80b")},
        {"a lone surrogate", "lone", QString("x") + QChar(0xD800) + "y"},
        {"long", QString::fromUtf8("né"), QString(100000, QChar('w'))},
    };
    for (const Case& c : kCases) {
        // The text form serves as the reference, so this compares bytes alone; the layout of name,
        // newline and text is pinned by the test before.
        EXPECT_EQ(MakeIndexContentUtf8(c.baseName, c.text),
                  MakeIndexContent(c.baseName, c.text).toUtf8())
            << c.name;
    }
}

TEST_F(IndexDbTest, NewDatabaseRecordsVersion2398ForBothParts) {
    EXPECT_EQ(ReadIndexVersion(m_db), 2398);
    EXPECT_EQ(sxtest::QueryRows(m_db, "SELECT name, version FROM IndexVersion ORDER BY name"),
              QStringList({"FileText|2398", "Index|2398"}));
    EXPECT_EQ(sxtest::QueryValue(m_db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(sxtest::QueryValue(m_db, kSqlCountQuery), "0");
    // Upgrading a database that is already at the current version succeeds and leaves the recorded
    // number as it was.
    EXPECT_TRUE(UpgradeIndexFormat(m_db, 2398));
    EXPECT_EQ(ReadIndexVersion(m_db), 2398);
}

TEST_F(IndexDbTest, FullTextMatchesInAnyLetterCaseAndInChinese) {
    AddDoc("/docs/Report.TXT", "Annual REPORT of the Straße committee");
    AddDoc("/docs/notes.md", QString::fromUtf8("会议记录：中文搜索测试，包含关键词"));
    AddDoc("/docs/empty.log", "");
    // "empty" and "notes" occur in base names alone, so these cases prove that names are searched.
    // The quoted case needs both words side by side. The OR case passes if either spelling
    // matches. The Chinese words stand inside runs without spaces, so they are found only if the
    // text is split within a run.
    const struct {
        QString expression;
        QStringList paths;
    } kCases[] = {
        {"report", {"/docs/Report.TXT"}},
        {"ANNUAL", {"/docs/Report.TXT"}},
        {"\"annual report\"", {"/docs/Report.TXT"}},
        {QString::fromUtf8("STRASSE OR straße"), {"/docs/Report.TXT"}},
        {QString::fromUtf8("中文"), {"/docs/notes.md"}},
        {QString::fromUtf8("搜索"), {"/docs/notes.md"}},
        {QString::fromUtf8("关键词"), {"/docs/notes.md"}},
        {"empty", {"/docs/empty.log"}},
        {"notes", {"/docs/notes.md"}},
        {"absent", {}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Match(c.expression), c.paths) << c.expression.toStdString();
    }
    EXPECT_EQ(
        sxtest::QueryValue(m_db, "SELECT content FROM FileText WHERE CAST(ext AS TEXT) = 'log'"),
        "empty");
    // QueryValue returns the first row only. In SQLite's default byte order an upper-case TXT
    // would sort before log, so this answer also shows that the suffix of Report.TXT was stored in
    // lower case.
    EXPECT_EQ(sxtest::QueryValue(m_db, "SELECT ext FROM FileExt ORDER BY ext"), "log");
}

TEST_F(IndexDbTest, DiskFilesStoreNullContainerArchiveMembersTheirArchive) {
    const qint64 archive = AddDoc("/d/a.zip", "");
    const qint64 member = AddDoc("/d/a.zip/in/m.txt", "member text", archive, 3);
    // A member's id comes from its full path, archive included, in the same way as the id of a
    // file on disk.
    EXPECT_EQ(member, CDocFile::MakeFileId("/d/a.zip/in/m.txt"));
    EXPECT_EQ(sxtest::QueryRows(m_db, "SELECT path, parent, item FROM FileStat ORDER BY path"),
              QStringList({"/d/a.zip|<null>|<null>",
                           "/d/a.zip/in/m.txt|" + QString::number(archive) + "|3"}));
    // One row of member and archive is expected: the archive itself has no parent and must not be
    // listed.
    EXPECT_EQ(sxtest::QueryRows(m_db, kSqlParentQuery),
              QStringList({QString::number(member) + "|" + QString::number(archive)}));
}

TEST_F(IndexDbTest, RenameQuerySelectsTheDocumentAndEverythingBelowIt) {
    // These paths share the beginning /a but differ in what follows it. The last two hold % and _,
    // which are wildcards in a LIKE pattern and must count as plain characters here.
    for (const char* path : {"/a/x.txt", "/a/x/a/y.txt", "/ab/z.txt", "/a.zip", "/a.zip/m.txt",
                             "/a%/w.txt", "/a_/v.txt"}) {
        AddDoc(path, "t");
    }
    EXPECT_EQ(PathsOf(kSqlRenameQuery, "/a/"), QStringList({"/a/x.txt", "/a/x/a/y.txt"}));
    EXPECT_EQ(PathsOf(kSqlRenameQuery, "/a"), QStringList({"/a/x.txt", "/a/x/a/y.txt"}));
    // An archive is selected together with its members, whose paths continue its own after a
    // slash.
    EXPECT_EQ(PathsOf(kSqlRenameQuery, "/a.zip"), QStringList({"/a.zip", "/a.zip/m.txt"}));
    EXPECT_EQ(PathsOf(kSqlRenameQuery, "/ab/z.txt"), QStringList({"/ab/z.txt"}));
    EXPECT_EQ(PathsOf(kSqlRenameQuery, "/a%"), QStringList({"/a%/w.txt"}));
    EXPECT_EQ(PathsOf(kSqlRenameQuery, "/a_/v.txt"), QStringList({"/a_/v.txt"}));
    // The root selects all seven documents, although its path already ends in the slash that
    // separates it from them.
    EXPECT_EQ(PathsOf(kSqlRenameQuery, "/").size(), 7);
}

TEST_F(IndexDbTest, RenameStatementsMoveEveryRowToTheNewId) {
    const qint64 oldId = AddDoc("/r/Old.PDF", "moved words");
    const qint64 newId = CDocFile::MakeFileId("/s/new.pdf");
    // Sets the new id and the new path in one statement, found by the old id. The returned 1
    // confirms that exactly one row was changed.
    CIdxSQLite3Statement path = m_db.PrepareStatement(kSqlRenamePath);
    path.Bind(1, newId);
    path.Bind(2, QStringLiteral("/s/new.pdf"));
    path.Bind(3, oldId);
    EXPECT_EQ(path.ExecSql(), 1);
    RunWithIds(kSqlRenameStatId, newId, oldId);  // already moved: no row left
    // The text row has to follow to the new id, or the join in Match would no longer find a path
    // for it.
    RunWithIds(kSqlRenameTextId, newId, oldId);
    RunWithIds(kSqlRenameExtId, newId, oldId);
    CIdxSQLite3Statement dropExt = m_db.PrepareStatement(kSqlDeleteExt);
    dropExt.Bind(1, oldId);
    dropExt.ExecSql();
    // Writes the suffix under the new id, replacing a row that is already there. The check below
    // expects a single FileExt row, so neither a leftover under the old id nor a duplicate may
    // remain.
    CIdxSQLite3Statement ext = m_db.PrepareStatement(kSqlReplaceExt);
    ext.Bind(1, newId);
    ext.Bind(2, QStringLiteral("pdf"));
    ext.ExecSql();
    EXPECT_EQ(Match("moved"), QStringList({"/s/new.pdf"}));
    EXPECT_EQ(sxtest::QueryRows(m_db, "SELECT id, ext FROM FileExt"),
              QStringList({QString::number(newId) + "|pdf"}));
    EXPECT_EQ(sxtest::QueryRows(m_db, "SELECT docid FROM FileText"),
              QStringList({QString::number(newId)}));
}

TEST_F(IndexDbTest, TypeAndMemberRemovalMarkRowsRemovedAndKeepArchivePaths) {
    const qint64 zip = AddDoc("/z/b.zip", "");
    AddDoc("/z/b.zip/one.txt", "inside", zip, 0);
    // Begins with the archive's path but is no member of it, since no slash follows "/z/b.zip". It
    // must survive the removal of members.
    AddDoc("/z/b.zipper.txt", "outside");
    AddDoc("/z/c.doc", "doc");
    // Rows are marked with present = 0 rather than deleted, and the order below depends on it: the
    // archive's path is still read after its type was removed, and that path is then needed to
    // reach its members, whose own suffix is txt.
    RunWithText(kSqlRemoveType, "zip");
    EXPECT_EQ(PathsOf(kSqlArchiveQuery, "zip"), QStringList({"/z/b.zip"}));
    RunWithText(kSqlRemoveMembers, "/z/b.zip");
    EXPECT_EQ(sxtest::QueryRows(m_db, "SELECT path FROM FileStat WHERE present = 0 ORDER BY path"),
              QStringList({"/z/b.zip", "/z/b.zip/one.txt"}));
    // Must report the same two documents that the direct query on present found.
    EXPECT_EQ(sxtest::QueryRows(m_db, kSqlRemovedQuery).size(), 2);
}

TEST_F(IndexDbTest, WriterStatementsUpdateMarkAndDeleteADocument) {
    const qint64 id = AddDoc("/u/a.txt", "first words");
    const qint64 other = AddDoc("/u/b.txt", "other words");
    // The update replaces the whole content, so the base name has to be supplied again as the
    // first line.
    CIdxSQLite3Statement text = m_db.PrepareStatement(kSqlUpdateText);
    text.Bind(1, QStringLiteral("a\nsecond version"));
    text.Bind(2, id);
    EXPECT_EQ(text.ExecSql(), 1);
    CIdxSQLite3Statement stat = m_db.PrepareStatement(kSqlUpdateStat);
    stat.Bind(1, qint64(42));
    stat.Bind(2, qint64(7));
    stat.Bind(3, id);
    EXPECT_EQ(stat.ExecSql(), 1);
    // The old words must leave the full-text index along with the old content, otherwise the
    // document would still be found by text it no longer holds.
    EXPECT_EQ(Match("first"), QStringList());
    EXPECT_EQ(Match("second"), QStringList({"/u/a.txt"}));
    // The document is marked removed and then returned, each time changing one row. It ends as
    // present, which is the final 1 of its row below.
    for (const char* sql : {kSqlMarkRemoved, kSqlMarkReturned}) {
        CIdxSQLite3Statement mark = m_db.PrepareStatement(sql);
        mark.Bind(1, id);
        EXPECT_EQ(mark.ExecSql(), 1);
    }
    // The untouched document shows its original values, 11 being the length of "other words".
    // QueryRows keeps the order the query delivers, so the list also expects /u/a.txt to come
    // first.
    EXPECT_EQ(sxtest::QueryRows(m_db, kSqlStatQuery),
              QStringList(
                  {QString::number(id) + "|42|7|1", QString::number(other) + "|1700000000|11|1"}));
    // The count is 1 although the document's rows in FileExt and FileText must go as well, as the
    // loop below verifies: one row is left in each table.
    CIdxSQLite3Statement remove = m_db.PrepareStatement(kSqlDeleteRows);
    remove.Bind(1, id);
    EXPECT_EQ(remove.ExecSql(), 1);
    for (const char* sql : {"SELECT count(*) FROM FileStat", "SELECT count(*) FROM FileExt",
                            "SELECT count(*) FROM FileText"}) {
        EXPECT_EQ(sxtest::QueryValue(m_db, sql), "1") << sql;
    }
    EXPECT_EQ(Match("words"), QStringList({"/u/b.txt"}));
}

// --- Upgrades from databases of older layouts --------------------------------------

namespace {

// Has to equal the bound written into the recursive query of MakeOldLayout, which counts from 1
// while i < 4100 and so inserts 4100 rows. Change both together.
constexpr int kFixtureRows = 4100;  // three batches of step A

// Builds a database of the layout that stored version had: before 1003 the text
// lived in FileData with a content-less full-text index FileIndex; 1003..1234 had
// FileText beside them; 1235 and later is this format.
void MakeOldLayout(CIdxSQLite3DB& db, int version) {
    // Layouts from step B on equal the current schema and stay empty; only the version number
    // recorded at the end sets them apart.
    if (version >= kVersionAfterStepB) {
        CreateIndexSchema(db);
    } else {
        // One transaction covers the tables and all their rows, which spares a commit for each
        // statement.
        db.ExecSql("begin transaction;");
        db.ExecSql("CREATE TABLE IndexVersion(name TEXT PRIMARY KEY, version INTEGER NOT NULL)");
        db.ExecSql(
            "CREATE TABLE FileStat(id INTEGER PRIMARY KEY, mtime INTEGER NOT NULL, "
            "size INTEGER NOT NULL, path TEXT NOT NULL, parent INTEGER, item INTEGER, "
            "present INTEGER NOT NULL DEFAULT 1)");
        db.ExecSql("CREATE TABLE FileExt(id INTEGER PRIMARY KEY, ext TEXT NOT NULL)");
        db.ExecSql("CREATE TABLE FileData(id INTEGER PRIMARY KEY, text TEXT)");
        // With an empty content option, FTS4 keeps the index but not the text. The words can be
        // searched here, yet the text itself can only be taken from FileData.
        db.ExecSql("CREATE VIRTUAL TABLE FileIndex USING fts4(content=\"\", text)");
        db.ExecSql(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4100) "
            "INSERT INTO FileStat(id, mtime, size, path) SELECT i, 1, 2, '/old/doc' || i || "
            "'.txt' FROM n");
        db.ExecSql("INSERT INTO FileExt SELECT id, 'txt' FROM FileStat");
        // Stores name, newline and text, the form that MakeIndexContent gives: row 17 holds
        // "doc17", a newline and "Stored Words number 17".
        db.ExecSql(
            "INSERT INTO FileData SELECT id, 'doc' || id || char(10) || 'Stored Words "
            "number ' || id FROM FileStat");
        db.ExecSql("INSERT INTO FileIndex(docid, text) SELECT id, text FROM FileData");
        // Here the rows are already in FileText while the old tables still exist. The upgrade must
        // not copy them again, or the count expected later would exceed 4100.
        if (version > kVersionAfterStepA) {
            db.ExecSql(kSqlCreateFileText);
            db.ExecSql(
                "INSERT INTO FileText(docid, ext, content) SELECT id, 'txt', text "
                "FROM FileData");
        }
        db.ExecSql("commit transaction;");
    }
    // The current schema has already recorded a version under 'Index', so the row is replaced; in
    // an older layout the table is still empty and the row is added. The 'FileText' row is left
    // alone.
    CIdxSQLite3Statement record =
        db.PrepareStatement("INSERT OR REPLACE INTO IndexVersion VALUES('Index', ?1)");
    record.Bind(1, version);
    record.ExecSql();
}

}  // namespace

TEST(IndexUpgradeTest, StoredVersionsTakeTheirUpgradePaths) {
    const struct {
        int stored;
        bool upgradable;
        int after;
    } kCases[] = {
        {745, false, 745},  {746, true, 1235},  {1002, true, 1235}, {1003, true, 1235},
        {1234, true, 1235}, {1235, true, 1235}, {2398, true, 2398},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.stored);
        const QString file = sxtest::NewIndexFile(QStringLiteral("v%1").arg(c.stored));
        CIdxSQLite3DB db;
        OpenIndexDatabase(db, file, false);
        MakeOldLayout(db, c.stored);
        ASSERT_EQ(ReadIndexVersion(db), c.stored);
        EXPECT_EQ(UpgradeIndexFormat(db, c.stored), c.upgradable);
        EXPECT_EQ(ReadIndexVersion(db), c.after);
        // The checks below need the 4100 rows and a finished conversion. A refused database keeps
        // its old tables, and a newer one was created without rows.
        if (!c.upgradable || c.stored >= kVersionAfterStepB) {
            continue;
        }
        // Older layouts are built without this row, so the upgrade itself must have added it.
        EXPECT_EQ(
            sxtest::QueryValue(db, "SELECT version FROM IndexVersion WHERE name = 'FileText'"),
            "1235");
        EXPECT_EQ(
            sxtest::QueryValue(
                db, "SELECT count(*) FROM sqlite_master WHERE name IN ('FileData', 'FileIndex')"),
            "0");
        // An exact count catches rows lost between two batches as well as rows copied twice.
        EXPECT_EQ(
            sxtest::QueryValue(db, "SELECT count(*) FROM FileText WHERE CAST(ext AS TEXT) = 'txt'"),
            QString::number(kFixtureRows));
        // The second to last row shows that copying reached the end and kept the newline and the
        // letter case of the text.
        EXPECT_EQ(sxtest::QueryValue(db, "SELECT content FROM FileText WHERE docid = 4099"),
                  "doc4099\nStored Words number 4099");
        // Searches the rebuilt index. STORED occurs in every row, so the phrase decides: 17 must
        // match as a whole word, which leaves out 170 or 1700, and one docid remains.
        EXPECT_EQ(sxtest::QueryValue(
                      db, "SELECT docid FROM FileText WHERE FileText MATCH 'STORED \"number 17\"'"),
                  "17");
        EXPECT_EQ(sxtest::QueryValue(db, "PRAGMA integrity_check"), "ok");
    }
}

TEST(IndexUpgradeTest, DatabaseWithoutVersionRowReadsAsNoVersion) {
    const QString file = sxtest::NewIndexFile("noversion");
    CIdxSQLite3DB db;
    OpenIndexDatabase(db, file, false);
    CreateIndexSchema(db);
    // The table stays but holds no rows, so the version is unknown rather than the query failing.
    // The result -1 is then refused like any number below the upgradable range.
    db.ExecSql("DELETE FROM IndexVersion");
    EXPECT_EQ(ReadIndexVersion(db), -1);
    EXPECT_FALSE(UpgradeIndexFormat(db, -1));
}

TEST(IndexUpgradeTest, LayoutWithoutItsOldTablesFailsTheUpgrade) {
    const QString file = sxtest::NewIndexFile("broken");
    CIdxSQLite3DB db;
    OpenIndexDatabase(db, file, false);
    db.ExecSql("CREATE TABLE IndexVersion(name TEXT PRIMARY KEY, version INTEGER NOT NULL)");
    db.ExecSql("CREATE TABLE FileExt(id INTEGER PRIMARY KEY, ext TEXT NOT NULL)");
    // 900 is passed in directly and lies in the upgradable range, so the steps do start and then
    // miss the old tables. This failure is an exception, whereas false means that the version was
    // turned down.
    EXPECT_THROW(UpgradeIndexFormat(db, 900), CIdxSQLite3Exception);
}

// --- Damage marker and file removal -----------------------------------------------

TEST(IndexDamageMarkerTest, MarkerRoundTripsThroughTheSettingsStore) {
    InitSettings();
    const QString file = sxtest::NewIndexFile("marker");
    // The settings key is the index file's path. With no value stored, the index counts as
    // undamaged.
    EXPECT_FALSE(IsIndexMarkedDamaged(file));
    ASSERT_TRUE(SetIndexDamageMarker(file, true));
    QString stored;
    ASSERT_TRUE(GetSettingValue(file, stored));
    EXPECT_EQ(stored, "1");
    EXPECT_TRUE(IsIndexMarkedDamaged(file));
    ASSERT_TRUE(SetIndexDamageMarker(file, false));
    // Clearing the marker stores "0" under the key instead of removing it, so the value can still
    // be read.
    ASSERT_TRUE(GetSettingValue(file, stored));
    EXPECT_EQ(stored, "0");
    EXPECT_FALSE(IsIndexMarkedDamaged(file));
    // The value is read as a number: anything but zero means damaged and spaces around it are
    // ignored, while text that is no number counts as undamaged.
    for (const auto& value : {std::make_pair("2", true), std::make_pair(" 1 ", true),
                              std::make_pair("abc", false), std::make_pair("0.0", false)}) {
        SetSettingValue(file, value.first);
        EXPECT_EQ(IsIndexMarkedDamaged(file), value.second) << value.first;
    }
    EXPECT_FALSE(IsIndexMarkedDamaged(file + ".other"));
    ReleaseSettings();
}

TEST(IndexFilesTest, RemovalTakesDatabaseLogAndLogIndexTogether) {
    const QString file = sxtest::NewIndexFile("remove");
    ASSERT_TRUE(sxtest::WriteFile(file, "db"));
    ASSERT_TRUE(sxtest::WriteFile(IndexCacheFilePath(file), "log"));
    // The link points nowhere, so a check that follows links would take it for a missing file and
    // leave it behind. FileMode uses lstat and would still see it.
    ASSERT_EQ(symlink("/nonexistent/target", IndexWalIndexFilePath(file).toLocal8Bit().constData()),
              0);
    // Shares the whole index path as its beginning, so removal has to go by exact names and not by
    // prefix.
    const QString neighbour = file + ".keep";
    ASSERT_TRUE(sxtest::WriteFile(neighbour, "x"));
    EXPECT_TRUE(RemoveIndexFiles(file));
    for (const QString& path : IndexFilePaths(file)) {
        EXPECT_EQ(sxtest::FileMode(path), -1) << path.toStdString();
    }
    EXPECT_TRUE(QFile::exists(neighbour));
    EXPECT_TRUE(RemoveIndexFiles(file));  // nothing left: no error
}

TEST(IndexFilesTest, KeyedIndexFilesAreOwnerOnly) {
    const QString file = sxtest::NewIndexFile("modes");
    CIdxSQLite3DB db;
    OpenIndexDatabase(db, file, false);
    CreateIndexSchema(db);
    // The connection stays open during the checks because SQLite normally deletes the log and its
    // index when the last connection closes; a missing file would give -1 here.
    for (const QString& path : IndexFilePaths(file)) {
        EXPECT_EQ(sxtest::FileMode(path), 0600) << path.toStdString();
    }
}

TEST(IndexFilesTest, ModesAreRestrictedWithoutFollowingLinks) {
    const QString file = sxtest::NewIndexFile("restrict");
    const QString outside = sxtest::MakeTempDir("outside") + "/target";
    for (const QString& path : {file, IndexCacheFilePath(file), outside}) {
        ASSERT_TRUE(sxtest::WriteFile(path, "x"));
        // Sets a known wider mode first, whatever the umask was, so that a later 0600 can only
        // come from the call under test.
        ASSERT_EQ(chmod(path.toLocal8Bit().constData(), 0644), 0);
    }
    ASSERT_EQ(symlink(outside.toLocal8Bit().constData(),
                      IndexWalIndexFilePath(file).toLocal8Bit().constData()),
              0);
    EXPECT_FALSE(RestrictIndexFileModes(file));  // the link is refused, not followed
    // The refused link makes the call return false, but the two regular files are restricted all
    // the same.
    EXPECT_EQ(sxtest::FileMode(file), 0600);
    EXPECT_EQ(sxtest::FileMode(IndexCacheFilePath(file)), 0600);
    // chmod follows links, so applying it to the link's path would have changed this file to 0600.
    EXPECT_EQ(sxtest::FileMode(outside), 0644);
    // Removes the link itself and not its target, leaving the log's index missing for the last
    // call.
    ASSERT_TRUE(QFile::remove(IndexWalIndexFilePath(file)));
    EXPECT_TRUE(RestrictIndexFileModes(file));  // a missing file is no failure
}
