// The history store on real SQLite files: its schema and modes, texts that carry
// SQL characters, ID order and reuse, failures with their log lines, and damaged
// files (nothing readable lost, the history usable again).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

#include "HistoryTestSetup.h"
#include "MyTrack/DatabaseOperator.h"
#include "StdoutCapture.h"
#include "TestEnvironment.h"

namespace {

// Each test starts and ends without history files, since the operator and the sxtest helpers work
// on the same path. Cleaning in SetUp as well covers files left by a run that died before
// TearDown. The static helpers look at the file from outside the operator under test.
class DatabaseOperatorTest : public ::testing::Test {
protected:
    void SetUp() override { sxtest::RemoveHistoryFiles(); }
    void TearDown() override { sxtest::RemoveHistoryFiles(); }

    // The name is pasted into the SQL unescaped, so only plain table names fit. The missing-table
    // test reads an empty result as "no such table".
    static QString TableSql(const char* table) {
        return sxtest::QueryHistoryDb(
            QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '%1'")
                .arg(QLatin1String(table)));
    }

    static int Mode(const QString& path) {
        // Only the permission bits are compared. The -1 for a failed stat equals no real mode, so
        // a missing file cannot pass a check.
        struct stat info = {};
        return stat(path.toUtf8().constData(), &info) == 0 ? static_cast<int>(info.st_mode & 0777)
                                                           : -1;
    }

    // Returns bare file names; a caller that opens one has to put the folder in front.
    static QStringList SetAside() {
        return QDir(QFileInfo(sxtest::HistoryDbPath()).path())
            .entryList({QStringLiteral("history.db.broken-*")});
    }
};

TEST_F(DatabaseOperatorTest, FirstStartMakesThePrivateFileWithTheThreeTables) {
    CDatabaseOperator db;
    EXPECT_EQ(db.Path(), sxtest::HistoryDbPath());
    EXPECT_EQ(Mode(db.Path()), 0600);
    EXPECT_EQ(Mode(QFileInfo(db.Path()).path()), 0700);
    // SQLite keeps the column part of the CREATE statement as it was written, so even a changed
    // blank in the schema fails this comparison.
    EXPECT_EQ(
        TableSql("history"),
        QStringLiteral("CREATE TABLE history (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "SEARCHWORDS TEXT NOT NULL, TIME INTEGER NOT NULL, NAME TEXT NOT NULL, "
                       "PATH TEXT NOT NULL)"));
    EXPECT_EQ(TableSql("tag"), QStringLiteral("CREATE TABLE tag (ID INTEGER PRIMARY KEY "
                                              "AUTOINCREMENT, NAME TEXT NOT NULL, COMMENT TEXT "
                                              "NOT NULL)"));
    EXPECT_EQ(TableSql("bookmark"),
              QStringLiteral("CREATE TABLE bookmark (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                             "DIRECTORY TEXT NOT NULL, NAME TEXT NOT NULL, PATH TEXT NOT NULL)"));
    ASSERT_TRUE(db.InsertHistory(QStringLiteral("w"), QStringLiteral("n"), QStringLiteral("/p")));
    // Opened while the first operator is still alive: an existing good file must be read as it is,
    // with its row, and not be set aside.
    CDatabaseOperator again;
    HistoryRows rows;
    ASSERT_TRUE(again.GetHistory(rows));
    EXPECT_EQ(rows.size(), 1);
    EXPECT_TRUE(SetAside().isEmpty());
}

TEST_F(DatabaseOperatorTest, MissingTablesAreAddedAndRowsKept) {
    // Written before the operator exists, so the constructor meets a file that already holds
    // history.
    ASSERT_EQ(sxtest::WriteHistoryRow(QStringLiteral("old"), 1000, QStringLiteral("a.txt"),
                                      QStringLiteral("/d")),
              1);
    CDatabaseOperator db;
    EXPECT_FALSE(TableSql("tag").isEmpty());
    EXPECT_FALSE(TableSql("bookmark").isEmpty());
    HistoryRows rows;
    ASSERT_TRUE(db.GetHistory(rows));
    ASSERT_EQ(rows.size(), 1);
    // Fields come as text in column order: ID, search words, time, name, path. The later tests
    // rely on these indices 0 to 4.
    EXPECT_EQ(rows[0],
              (QVector<QString>{QStringLiteral("1"), QStringLiteral("old"), QStringLiteral("1000"),
                                QStringLiteral("a.txt"), QStringLiteral("/d")}));
}

TEST_F(DatabaseOperatorTest, TextsWithSqlCharactersRoundTrip) {
    // A quote would end an SQL literal, the semicolon would start a second statement, "%" and "_"
    // are LIKE wildcards, and the emoji takes a surrogate pair in QString and four bytes in UTF-8.
    const QString texts[] = {
        QStringLiteral("it's"),
        QStringLiteral("say \"hi\""),
        QStringLiteral("a; DROP TABLE history; --"),
        QStringLiteral("100% _x_"),
        QStringLiteral("年度报告 总结"),
        QStringLiteral("emoji 📄 and \\ back"),
    };
    CDatabaseOperator db;
    for (const QString& text : texts) {
        ASSERT_TRUE(db.InsertHistory(text, text + QStringLiteral(".txt"),
                                     QStringLiteral("/home/u/") + text))
            << text.toStdString();
    }
    HistoryRows rows;
    ASSERT_TRUE(db.GetHistory(rows));
    ASSERT_EQ(rows.size(), 6);
    // Compares by position, so this also requires the rows in the order they were inserted.
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(rows[k][1], texts[k]);
        EXPECT_EQ(rows[k][3], texts[k] + QStringLiteral(".txt"));
        EXPECT_EQ(rows[k][4], QStringLiteral("/home/u/") + texts[k]);
    }
}

TEST_F(DatabaseOperatorTest, ReadsDeletesAndIdsAreNeverReused) {
    CDatabaseOperator db;
    // A row that no query could return, there to show whether reading an empty table touches what
    // the caller already holds.
    HistoryRows rows = {{QStringLiteral("kept")}};
    ASSERT_TRUE(db.GetHistory(rows));
    ASSERT_TRUE(db.GetLastHistory(rows));
    EXPECT_EQ(rows.size(), 1);  // appended nothing, cleared nothing
    for (const char* name : {"1.txt", "2.txt", "3.txt"}) {
        ASSERT_TRUE(
            db.InsertHistory(QStringLiteral("w"), QLatin1String(name), QStringLiteral("/")));
    }
    ASSERT_TRUE(db.DeleteHistory(2));
    // An ID that does not exist is not an error.
    ASSERT_TRUE(db.DeleteHistory(99));
    // Leaves only row 1. A plain INTEGER PRIMARY KEY would hand out 2 next, the highest present ID
    // plus one; AUTOINCREMENT remembers 3, so the next row gets 4.
    ASSERT_TRUE(db.DeleteHistory(3));
    ASSERT_TRUE(
        db.InsertHistory(QStringLiteral("w"), QStringLiteral("4.txt"), QStringLiteral("/")));
    rows.clear();
    ASSERT_TRUE(db.GetHistory(rows));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0], QStringLiteral("1"));
    EXPECT_EQ(rows[1][0], QStringLiteral("4"));
    HistoryRows last;
    ASSERT_TRUE(db.GetLastHistory(last));
    ASSERT_EQ(last.size(), 1);
    EXPECT_EQ(last[0][3], QStringLiteral("4.txt"));
}

TEST_F(DatabaseOperatorTest, ManyIdsAreDeletedTogether) {
    CDatabaseOperator db;
    // The rows get the IDs 1 to 300, of which the first 200 are deleted below.
    sxtest::WriteHistoryRows(300, 1000, QStringLiteral("f"), QStringLiteral("/d"));
    QVector<int> ids;
    for (int id = 1; id <= 200; ++id) {
        ids << id;
    }
    ASSERT_TRUE(db.DeleteHistories(ids));
    EXPECT_EQ(sxtest::QueryHistoryDb(QStringLiteral("SELECT COUNT(*) FROM history")),
              QStringLiteral("100"));
    // The count alone would also hold if the wrong 200 rows had gone; a lowest ID of 201 shows
    // that the right ones did.
    EXPECT_EQ(sxtest::QueryHistoryDb(QStringLiteral("SELECT MIN(ID) FROM history")),
              QStringLiteral("201"));
}

TEST_F(DatabaseOperatorTest, TimeIsUtcSecondsWhateverTheZone) {
    CDatabaseOperator db;
    // One zone east and one west of UTC, so a stored local time would be hours off in either
    // direction.
    const char* zones[] = {"Asia/Shanghai", "America/New_York"};
    for (const char* zone : zones) {
        setenv("TZ", zone, 1);
        // Makes the C library take up the changed TZ.
        tzset();
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        ASSERT_TRUE(
            db.InsertHistory(QStringLiteral("w"), QLatin1String(zone), QStringLiteral("/")));
        // The two readings bracket the insert, so the check holds even when the second changes in
        // between.
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        HistoryRows last;
        ASSERT_TRUE(db.GetLastHistory(last));
        EXPECT_GE(last[0][2].toLongLong(), before) << zone;
        EXPECT_LE(last[0][2].toLongLong(), after) << zone;
    }
    unsetenv("TZ");
    tzset();
}

// SQLite refuses the writes (the table has been made a view): false, and the log
// names the operation with SQLite's message.
TEST_F(DatabaseOperatorTest, FailedStatementsAreLoggedWithSqlitesMessage) {
    // Constructed before the table is replaced, so that its own set-up still finds or makes a real
    // table.
    CDatabaseOperator db;
    sxtest::QueryHistoryDb(QStringLiteral("DROP TABLE history"));
    // The view has the table's name and columns, so the statements fail because a view cannot be
    // modified and not because a name is unknown.
    sxtest::QueryHistoryDb(
        QStringLiteral("CREATE VIEW history AS SELECT 1 AS ID, 'w' AS "
                       "SEARCHWORDS, 5 AS TIME, 'n' AS NAME, '/' AS PATH"));
    // Starts after the set-up, unlike in the next test, where the capture has to cover the
    // constructor too.
    sxtest::StdoutCapture log;
    EXPECT_FALSE(db.InsertHistory(QStringLiteral("w"), QStringLiteral("n"), QStringLiteral("/")));
    EXPECT_FALSE(db.DeleteHistory(1));
    const QStringList inserts = log.LinesContaining(QStringLiteral("Failed to insert history: "));
    ASSERT_EQ(inserts.size(), 1);
    EXPECT_TRUE(inserts[0].contains(QStringLiteral("cannot modify history because it is a view")))
        << inserts[0].toStdString();
    EXPECT_TRUE(inserts[0].contains(QStringLiteral("DatabaseOperator")));
    EXPECT_EQ(log.LinesContaining(QStringLiteral("Failed to delete history: ")).size(), 1);
}

TEST_F(DatabaseOperatorTest, AFileThatIsNoDatabaseIsKeptAsideAndReplaced) {
    // Does not begin with the header that marks a SQLite file.
    const QByteArray garbage(8192, '\x5a');
    ASSERT_TRUE(sxtest::WriteFile(sxtest::HistoryDbPath(), garbage));
    sxtest::StdoutCapture log;
    CDatabaseOperator db;
    EXPECT_EQ(log.LinesContaining(QStringLiteral("Failed to initialize history DB.")).size(), 0);
    ASSERT_EQ(SetAside().size(), 1);
    // Byte for byte the old content: the file is moved out of the way, not repaired or cut.
    EXPECT_EQ(sxtest::ReadFile(QFileInfo(db.Path()).path() + QDir::separator() + SetAside()[0]),
              garbage);
    EXPECT_TRUE(db.InsertHistory(QStringLiteral("w"), QStringLiteral("n"), QStringLiteral("/")));
    EXPECT_EQ(Mode(db.Path()), 0600);
}

// A damaged page in the middle of the table costs only its own rows: the rows on
// both sides of it come back, with their IDs, and the damaged file stays aside.
TEST_F(DatabaseOperatorTest, ADamagedPageCostsOnlyItsOwnRows) {
    // The new page size takes effect through VACUUM. Small pages spread the rows over many of
    // them, so one damaged page holds only a few.
    ASSERT_TRUE(sxtest::ExecHistoryDb(QStringLiteral("PRAGMA page_size = 1024; VACUUM;")));
    const int count = 2000;
    sxtest::WriteHistoryRows(count, 1000, QStringLiteral("document-"), QStringLiteral("/home/u"));
    QFile file(sxtest::HistoryDbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 pages = file.size() / 1024;
    ASSERT_GT(pages, 40);
    // The integer division comes first, which puts the offset on a page boundary: 101 pages give
    // 50 * 1024 = 51200.
    file.seek(pages / 2 * 1024);
    file.write(QByteArray(1024, '\xff'));
    // Closing writes out QFile's buffer; the damage must be on disk before the operator opens the
    // file.
    file.close();

    CDatabaseOperator db;
    HistoryRows rows;
    ASSERT_TRUE(db.GetHistory(rows));
    // Some rows must be missing, or the damage hit no table data and the test proves nothing. The
    // next line allows at most 99 lost rows.
    EXPECT_LT(rows.size(), count);
    EXPECT_GT(rows.size(), count - 100);
    EXPECT_EQ(rows.first()[0], QStringLiteral("1"));
    EXPECT_EQ(rows.last()[0], QString::number(count));
    for (const QVector<QString>& row : rows) {
        const int id = row[0].toInt();
        // Names and times count from 0 while IDs count from 1: ID 1 is document-0.txt at 1000, ID
        // 2000 is document-1999.txt at 2999. A row that came back under another ID would fail
        // here.
        EXPECT_EQ(row[3], QStringLiteral("document-%1.txt").arg(id - 1));
        EXPECT_EQ(row[2].toLongLong(), 1000 + id - 1);
    }
    EXPECT_EQ(SetAside().size(), 1);
    ASSERT_TRUE(db.InsertHistory(QStringLiteral("w"), QStringLiteral("n"), QStringLiteral("/")));
    HistoryRows last;
    ASSERT_TRUE(db.GetLastHistory(last));
    // The rebuilt table continues after the highest rescued ID, so the new row gets 2001 and no ID
    // of a lost row is given out again.
    EXPECT_EQ(last[0][0], QString::number(count + 1));
}

}  // namespace
