// The index database connection: error codes and messages, the wrapper's own
// errors on closed connections and bad columns, binding and cursors, keyed
// opening through the page cipher (read-write, read-only, wrong key, plain
// SQLite), the set-up of each mode, Reopen, Clone and Interrupt.
#include "store/IdxSQLite3DB.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <atomic>
#include <limits>
#include <memory>
#include <thread>

#include "IndexDbFixture.h"
#include "TestEnvironment.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IndexKey.h"

namespace {

// Runs body and returns the exception it throws; fails the test when none.
template <typename Body>
CIdxSQLite3Exception Thrown(Body body) {
    // Only CIdxSQLite3Exception is caught; anything else passes through and fails the test by
    // itself. The exception is returned as a copy, which stays usable after the handler ends
    // because copies own their message.
    try {
        body();
    } catch (const CIdxSQLite3Exception& e) {
        return e;
    }
    // The failure is recorded without leaving the caller, so something must still be returned. Raw
    // code -1 becomes 999, which matches no code expected in these tests.
    ADD_FAILURE() << "no exception";
    return CIdxSQLite3Exception(-1, "none");
}

// A plain (unkeyed, mode 3) database in the test folder with a table t.
class IdxSQLite3PlainTest : public ::testing::Test {
protected:
    // The second row is NULL in all columns and the third skips the value 2. Several tests rely on
    // exactly these three rows.
    void SetUp() override {
        m_file = sxtest::MakeTempDir("plain") + "/work.db";
        m_db.OpenAndConfigure(m_file.toUtf8().constData(), false, false);
        m_db.ExecSql("CREATE TABLE t(a INTEGER, b TEXT, c REAL)");
        m_db.ExecSql("INSERT INTO t VALUES(1, 'one', 1.5), (NULL, NULL, NULL), (3, 'three', 3.5)");
    }

    QString m_file;
    CIdxSQLite3DB m_db;
};

}  // namespace

TEST(IdxSQLite3ExceptionTest, CodeIsRawPlus1000AndMessageNamesTheRawCode) {
    struct Case {
        int raw;
        const char* detail;
        int code;
        const char* message;
    };
    // The code is the raw code plus 1000, so the wrapper's own error 1000 reads as 2000. A raw
    // code without a known name, such as 26 or the extended code 266, is reported as UNKNOWN_ERROR
    // with its number kept. A null detail gives an empty text after the colon.
    const Case kCases[] = {
        {1000, "Database not open", 2000, "CIDXSQLITE_ERROR[1000]: Database not open"},
        {0, "x", 1000, "SQLITE_OK[0]: x"},
        {1, "no such table: t", 1001, "SQLITE_ERROR[1]: no such table: t"},
        {11, "damaged", 1011, "SQLITE_CORRUPT[11]: damaged"},
        {25, "r", 1025, "SQLITE_RANGE[25]: r"},
        {26, "file is not a database", 1026, "UNKNOWN_ERROR[26]: file is not a database"},
        {100, "", 1100, "SQLITE_ROW[100]: "},
        {101, "d", 1101, "SQLITE_DONE[101]: d"},
        {SQLITE_IOERR_READ, "e", SQLITE_IOERR_READ + 1000, "UNKNOWN_ERROR[266]: e"},
        {19, nullptr, 1019, "SQLITE_CONSTRAINT[19]: "},
    };
    for (const Case& c : kCases) {
        const CIdxSQLite3Exception e(c.raw, c.detail);
        EXPECT_EQ(e.Code(), c.code) << c.raw;
        EXPECT_EQ(e.RawCode(), c.raw);
        EXPECT_STREQ(e.Message(), c.message);
    }
}

TEST(IdxSQLite3ExceptionTest, CopiesOwnTheirMessageAndSqliteTextsAreFreed) {
    // Memory from sqlite3_mprintf has to go back through sqlite3_free. The true below hands that
    // duty to the exception, so the test does not free it.
    char* detail = sqlite3_mprintf("%s", "allocated by SQLite");
    auto original = std::make_unique<CIdxSQLite3Exception>(5, detail, true);
    const CIdxSQLite3Exception copy(*original);
    CIdxSQLite3Exception assigned(0, "old");
    assigned = *original;
    // The original is destroyed before the messages are read, so a copy that merely shared its
    // pointer would now read freed memory.
    original.reset();
    EXPECT_STREQ(copy.Message(), "SQLITE_BUSY[5]: allocated by SQLite");
    EXPECT_STREQ(assigned.Message(), copy.Message());
    EXPECT_EQ(assigned.Code(), 1005);
}

TEST(IdxSQLite3DBTest, ClosedConnectionThrowsDatabaseNotOpenOrDoesNothing) {
    CIdxSQLite3DB db;
    EXPECT_FALSE(db.IsOpen());
    const char* kNotOpen = "CIDXSQLITE_ERROR[1000]: Database not open";
    // Each of these needs a live connection and must throw instead of passing a null handle to
    // SQLite. The calls after the loop, by contrast, have to be harmless, as clean-up code may run
    // on a connection that was never opened.
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { db.ExecSql("SELECT 1"); },
             [&] { db.Prepare("SELECT 1"); },
             [&] { db.PrepareStatement("SELECT 1"); },
             [&] { db.Query("SELECT 1"); },
             [&] { db.Configure(SETUP_INDEX); },
         }) {
        const CIdxSQLite3Exception e = Thrown(call);
        EXPECT_EQ(e.Code(), 2000);
        EXPECT_STREQ(e.Message(), kNotOpen);
    }
    db.ReleaseMemory();
    db.Interrupt();
    db.Close();
    // Nothing was opened before, so there is no file to go back to; this is reported as false, not
    // as an exception.
    EXPECT_FALSE(db.Reopen());
    EXPECT_FALSE(db.IsOpen());
}

TEST(IdxSQLite3DBTest, EmptyStatementsAndCursorsThrowNullVirtualMachinePointer) {
    CIdxSQLite3Statement statement;
    // A statement that was never prepared has nothing to bind to. The wrapper detects this itself,
    // hence its own code 1000 in the message and 2000 from Code().
    EXPECT_STREQ(Thrown([&] { statement.Bind(1, 5); }).Message(),
                 "CIDXSQLITE_ERROR[1000]: Null Virtual Machine pointer");
    EXPECT_EQ(Thrown([&] { statement.ExecSql(); }).Code(), 2000);  // no connection either
    CIdxSQLite3Query query;
    EXPECT_STREQ(Thrown([&] { query.IsDone(); }).Message(),
                 "CIDXSQLITE_ERROR[1000]: Null Virtual Machine pointer");
    statement.Finalize();  // nothing to finalize: no error
    statement.Reset();
}

TEST_F(IdxSQLite3PlainTest, QueryWithoutRowsIsDoneAtOnce) {
    // Query already makes the first step, so an empty result is known without calling Step. The
    // column count comes from the prepared statement and is there even without a row.
    CIdxSQLite3Query query = m_db.Query("SELECT a FROM t WHERE a > 100");
    EXPECT_TRUE(query.IsDone());
    EXPECT_EQ(query.ColumnCount(), 1);
}

TEST_F(IdxSQLite3PlainTest, NullColumnsGiveTheCallersNullValues) {
    CIdxSQLite3Query query = m_db.Query("SELECT a, b, c FROM t WHERE a IS NULL");
    ASSERT_FALSE(query.IsDone());
    EXPECT_TRUE(query.IsNull(0));
    // For NULL the second argument is returned, so a caller can tell a missing value from a stored
    // 0 by choosing a value that cannot occur.
    EXPECT_EQ(query.IntValue(0, 7), 7);
    EXPECT_EQ(query.Int64Value(0, -9), -9);
    EXPECT_EQ(query.DoubleValue(2, 2.5), 2.5);
    EXPECT_STREQ(query.TextValue(1, ""), "");
    EXPECT_EQ(query.ColumnType(1), SQLITE_NULL);
}

TEST_F(IdxSQLite3PlainTest, ColumnOutsideTheRowThrowsInvalidFieldIndex) {
    CIdxSQLite3Query query = m_db.Query("SELECT a, b FROM t");
    // The row has columns 0 and 1, so -1 and 2 are the nearest indices outside it on either side.
    for (int column : {-1, 2}) {
        const CIdxSQLite3Exception e = Thrown([&] { query.ColumnType(column); });
        EXPECT_EQ(e.Code(), 2000);
        EXPECT_STREQ(e.Message(), "CIDXSQLITE_ERROR[1000]: Invalid field index requested");
        EXPECT_EQ(Thrown([&] { query.TextValue(column); }).Code(), 2000);
    }
}

TEST_F(IdxSQLite3PlainTest, CursorStepsThroughEveryRow) {
    // The helper joins columns with '|' and writes NULL as <null>. The order by rowid is the order
    // of insertion here; without it SQLite promises none.
    EXPECT_EQ(sxtest::QueryRows(m_db, "SELECT a, b, c FROM t ORDER BY rowid"),
              QStringList({"1|one|1.5", "<null>|<null>|<null>", "3|three|3.5"}));
}

TEST_F(IdxSQLite3PlainTest, BoundValuesRoundTripAndStatementsAreReused) {
    m_db.ExecSql("CREATE TABLE v(i INTEGER, l INTEGER, q INTEGER, s TEXT, u TEXT, n TEXT)");
    CIdxSQLite3Statement insert = m_db.PrepareStatement("INSERT INTO v VALUES(?, ?, ?, ?, ?, ?)");
    // The text holds quotes and a whole SQL command. Coming back unchanged shows that bound values
    // are treated as data and that non-ASCII characters survive the conversion to UTF-8 and back.
    const QString unicode = QString::fromUtf8("Grüße 中文 'quoted' \"x\"; DROP TABLE v; --");
    // The second round binds again without a Reset, so ExecSql has to leave the statement ready
    // for new values.
    for (int round = 0; round < 2; ++round) {
        insert.Bind(1, -42 - round);
        // 2^40 does not fit into 32 bits, so a binding that cut a long to int would show up here.
        // The shift needs a 64-bit long.
        insert.Bind(2, static_cast<long>(1L << 40));
        insert.Bind(3, std::numeric_limits<qint64>::min());
        insert.Bind(4, "plain");
        insert.Bind(5, unicode);
        insert.BindNull(6);
        EXPECT_EQ(insert.ExecSql(), 1);
    }
    EXPECT_EQ(sxtest::QueryRows(m_db, "SELECT * FROM v"),
              QStringList({"-42|1099511627776|-9223372036854775808|plain|" + unicode + "|<null>",
                           "-43|1099511627776|-9223372036854775808|plain|" + unicode + "|<null>"}));
}

TEST_F(IdxSQLite3PlainTest, StatementQueryBorrowsTheStatementForEveryRun) {
    CIdxSQLite3Statement select = m_db.PrepareStatement("SELECT b FROM t WHERE a = ?1");
    // Going back to 1 after 3 shows that no row or binding of an earlier run is left over.
    for (int a : {1, 3, 1}) {
        select.Bind(1, a);
        // The cursor lives for one pass only. Its end must reset the statement, because SQLite
        // refuses to bind to one that has been stepped and not reset.
        CIdxSQLite3Query query = select.Query();
        ASSERT_FALSE(query.IsDone());
        EXPECT_STREQ(query.TextValue(0), a == 1 ? "one" : "three");
        // The cursor ends without finalizing: the statement runs again.
    }
    select.Bind(1, 99);
    EXPECT_TRUE(select.Query().IsDone());
}

TEST_F(IdxSQLite3PlainTest, StatementThatYieldsARowFailsExecWithTheResetsCode) {
    CIdxSQLite3Statement select = m_db.PrepareStatement("SELECT a FROM t");
    // ExecSql expects a statement that finishes in its first step, but this one delivers a row.
    // That is no SQLite error, so the following reset succeeds and its code 0 ends up in the
    // exception: Code() is 1000, although the call failed.
    const CIdxSQLite3Exception e = Thrown([&] { select.ExecSql(); });
    EXPECT_EQ(e.Code(), 1000);
    // rfind with position 0 tests only for the prefix; the text after it is left open.
    EXPECT_EQ(std::string(e.Message()).rfind("SQLITE_OK[0]: ", 0), 0u) << e.Message();
}

TEST_F(IdxSQLite3PlainTest, SqliteFailuresCarryTheirCodeAndText) {
    EXPECT_STREQ(Thrown([&] { m_db.ExecSql("SELECT * FROM missing"); }).Message(),
                 "SQLITE_ERROR[1]: no such table: missing");
    // The misspelt keyword already fails while compiling, with raw code 1, so no statement comes
    // into being.
    EXPECT_EQ(Thrown([&] { m_db.Prepare("SELEC 1"); }).Code(), 1001);
    m_db.ExecSql("CREATE TABLE u(k INTEGER PRIMARY KEY)");
    m_db.ExecSql("INSERT INTO u VALUES(1)");
    CIdxSQLite3Statement insert = m_db.PrepareStatement("INSERT INTO u VALUES(?1)");
    insert.Bind(1, 1);
    // The key 1 exists already. The constraint failure arrives as the primary code 19, giving
    // 1019.
    EXPECT_EQ(Thrown([&] { insert.ExecSql(); }).Code(), 1019);
    insert.Bind(1, 2);  // usable again after the failure
    EXPECT_EQ(insert.ExecSql(), 1);
    // The argument is the smallest 64-bit integer, whose absolute value is one more than the
    // largest. The error arises only when the statement runs, and it surfaces from Query because
    // that makes the first step.
    const CIdxSQLite3Exception e =
        Thrown([&] { m_db.Query("SELECT abs(-9223372036854775807 - 1)"); });
    EXPECT_EQ(e.Code(), 1001);
    EXPECT_STREQ(e.Message(), "SQLITE_ERROR[1]: integer overflow");
}

TEST_F(IdxSQLite3PlainTest, OwnedCursorFailureFinalizesAndForgetsTheStatement) {
    // The first half delivers its row during Query, the second fails on the next step. This gives
    // an error in the middle of a result, on a cursor that owns its statement.
    CIdxSQLite3Query query = m_db.Query("SELECT 1 UNION ALL SELECT abs(-9223372036854775807 - 1)");
    ASSERT_FALSE(query.IsDone());
    EXPECT_EQ(Thrown([&] { query.Step(); }).Code(), 1001);
    // After the failure the cursor holds no statement any more, so using it again gives the
    // wrapper's own error instead of touching a finalized one.
    EXPECT_EQ(Thrown([&] { query.IsDone(); }).Code(), 2000);
}

TEST_F(IdxSQLite3PlainTest, OpenOnAnOpenConnectionClosesItFirst) {
    const QString other = sxtest::MakeTempDir("other") + "/other.db";
    m_db.Open(other.toUtf8().constData(), false, QByteArray(), false);
    EXPECT_EQ(m_db.FileName(), other.toStdString());
    // The new file is empty. Finding no table shows that queries go to it and no longer to the
    // first database, which has t.
    EXPECT_EQ(sxtest::QueryValue(m_db, "SELECT count(*) FROM sqlite_master"), "0");
}

TEST_F(IdxSQLite3PlainTest, UnkeyedConnectionsCloneAndReopenWithoutKey) {
    // Clone returns a new connection that the caller owns. It is read-only here although m_db
    // itself can write, so the DELETE below fails with 8 + 1000 = 1008.
    std::unique_ptr<CIdxSQLite3DB> clone(m_db.Clone(false));
    EXPECT_EQ(clone->SetupMode(), SETUP_WITHOUT_KEY);
    EXPECT_TRUE(clone->IsReadOnly());
    EXPECT_EQ(sxtest::QueryValue(*clone, "SELECT count(*) FROM t"), "3");
    EXPECT_EQ(Thrown([&] { clone->ExecSql("DELETE FROM t"); }).Code(), 1000 + SQLITE_READONLY);
    EXPECT_TRUE(m_db.Reopen());
    EXPECT_EQ(m_db.SetupMode(), SETUP_WITHOUT_KEY);
    EXPECT_EQ(sxtest::QueryValue(m_db, "SELECT count(*) FROM t"), "3");
}

TEST_F(IdxSQLite3PlainTest, EveryModeKeepsTempDataInMemoryWithoutMapping) {
    // In SQLite's numbering temp_store 2 means memory and synchronous 0 means off. The index mode
    // differs in the latter: the keyed test below expects 1, normal.
    EXPECT_EQ(sxtest::QueryValue(m_db, "PRAGMA temp_store"), "2");
    EXPECT_EQ(sxtest::QueryValue(m_db, "PRAGMA mmap_size"), "0");
    EXPECT_EQ(sxtest::QueryValue(m_db, "PRAGMA secure_delete"), "1");
    EXPECT_EQ(sxtest::QueryValue(m_db, "PRAGMA synchronous"), "0");
}

TEST_F(IdxSQLite3PlainTest, InterruptFromAnotherThreadStopsARunningStatement) {
    // Set by the worker's thread and read by this one, hence atomic.
    std::atomic<bool> running{false};
    // SQLite calls the handler about every 1000 steps of its virtual machine, so the flag proves
    // that the query is really running. This matters because an interrupt sent while no statement
    // runs has no effect on one started later. The handler must return 0, as any other value would
    // stop the query by itself.
    sqlite3_progress_handler(
        m_db.Handle(), 1000,
        [](void* flag) {
            static_cast<std::atomic<bool>*>(flag)->store(true);
            return 0;
        },
        &running);
    // A plain int is enough: the worker writes it and this thread reads it only after join().
    int code = 0;
    std::thread worker([&] {
        code = Thrown([&] {
                   // The recursion has no end condition, so the count never completes and the
                   // interrupt is the only way out.
                   m_db.Query(
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
                       "SELECT count(*) FROM n");
               }).Code();
    });
    while (!running.load()) {
        std::this_thread::yield();
    }
    m_db.Interrupt();
    worker.join();
    EXPECT_EQ(code, 1000 + SQLITE_INTERRUPT);
}

TEST_F(IdxSQLite3PlainTest, FunctionsAreRegisteredAndTheTokenizerFunctionIsOff) {
    // Compressing and expanding must give the text back; the cast turns the result into text for
    // the comparison.
    EXPECT_EQ(sxtest::QueryValue(m_db, "SELECT CAST(lz4d(lz4c('abcabcabc')) AS TEXT)"),
              "abcabcabc");
    // SQLite parses the REGEXP operator but has no function behind it, so this works only when the
    // connection has registered one.
    EXPECT_EQ(sxtest::QueryValue(m_db, "SELECT 'report-2024' REGEXP 'report-\\d+'"), "1");
    // Creating the table fails if the tokenizer is unknown to this connection, so the statement
    // itself is the check.
    m_db.ExecSql("CREATE VIRTUAL TABLE f USING fts4(content, tokenize=sxm)");
    // Installing a module pointer from SQL stays disabled once the open is done.
    const CIdxSQLite3Exception e =
        Thrown([&] { m_db.Query("SELECT fts3_tokenizer('evil', x'0100000000000000')"); });
    EXPECT_EQ(e.Code(), 1001) << e.Message();
}

// --- Keyed connections through the page cipher -----------------------------------

TEST(IdxSQLite3KeyedTest, WriterAndReadOnlyReaderShareTheEncryptedFile) {
    // The writer stays open until the end of the test. A clean close would fold the log into the
    // main file and remove it, leaving nothing to inspect below.
    const QString file = sxtest::NewIndexFile("keyed");
    const QByteArray key = GetIndexKey();
    ASSERT_EQ(key.size(), 32);
    CIdxSQLite3DB writer;
    ASSERT_TRUE(writer.OpenAndConfigure(file.toUtf8().constData(), false, key, true));
    EXPECT_EQ(writer.SetupMode(), SETUP_INDEX);
    EXPECT_EQ(sxtest::QueryValue(writer, "PRAGMA journal_mode"), "wal");
    // Normal, not off as for plain files: with a write-ahead log, SQLite then syncs at checkpoints
    // and not at each commit.
    EXPECT_EQ(sxtest::QueryValue(writer, "PRAGMA synchronous"), "1");
    writer.ExecSql("CREATE TABLE t(v TEXT)");
    writer.ExecSql("INSERT INTO t VALUES('plaintext-marker-4711')");

    CIdxSQLite3DB reader;
    ASSERT_TRUE(reader.OpenAndConfigure(file.toUtf8().constData(), true, key, true));
    EXPECT_EQ(sxtest::QueryValue(reader, "SELECT v FROM t"), "plaintext-marker-4711");
    EXPECT_EQ(Thrown([&] { reader.ExecSql("DELETE FROM t"); }).Code(), 1000 + SQLITE_READONLY);

    // The four characters of the extension are replaced by ".sxc", the name of the write-ahead log
    // here. Fresh rows may so far exist only in that log, so both files are searched for the
    // marker.
    const QString cache = file.left(file.size() - 4) + ".sxc";
    EXPECT_TRUE(QFile::exists(cache));
    for (const QString& path : {file, cache}) {
        EXPECT_FALSE(sxtest::FileContains(path, "plaintext-marker-4711")) << path.toStdString();
        // Octal 0600: reading and writing for the owner, nothing for group and others.
        EXPECT_EQ(sxtest::FileMode(path), 0600) << path.toStdString();
    }
}

TEST(IdxSQLite3KeyedTest, WrongKeyFailsTheFirstReadWithNotADatabase) {
    const QString file = sxtest::NewIndexFile("wrongkey");
    {
        // The scope closes the writer, so the attempts below meet a finished file and no other
        // connection.
        CIdxSQLite3DB writer;
        writer.OpenAndConfigure(file.toUtf8().constData(), false, GetIndexKey(), true);
        writer.ExecSql("CREATE TABLE t(v)");
    }
    // Both modes are tried, since an open for writing must not take the unreadable file for a new
    // one and overwrite it.
    for (bool readOnly : {true, false}) {
        CIdxSQLite3DB other;
        const CIdxSQLite3Exception e = Thrown([&] {
            other.OpenAndConfigure(file.toUtf8().constData(), readOnly, sxtest::OtherIndexKey(),
                                   false);
        });
        // SQLite does not touch the file while opening; the set-up makes the first read, so the
        // error comes out of OpenAndConfigure. SQLITE_NOTADB is 26, which gives 1026.
        EXPECT_EQ(e.Code(), 1000 + SQLITE_NOTADB) << e.Message();
    }
    // SQLite without the cipher sees no database either.
    CIdxSQLite3DB plain;
    // Open without the set-up succeeds even on this file, because nothing is read yet. Only the
    // query finds that the header is not SQLite's.
    plain.Open(file.toUtf8().constData(), true, QByteArray(), false);
    EXPECT_EQ(Thrown([&] { plain.Query("SELECT * FROM sqlite_master"); }).Code(),
              1000 + SQLITE_NOTADB);
    // And the file is still sound for the right key.
    CIdxSQLite3DB reader;
    reader.OpenAndConfigure(file.toUtf8().constData(), true, GetIndexKey(), false);
    EXPECT_EQ(sxtest::QueryValue(reader, "SELECT count(*) FROM t"), "0");
}

TEST(IdxSQLite3KeyedTest, MissingKeyIsRefusedAsAuthorizationNotAsDamage) {
    const QString file = sxtest::NewIndexFile("nokey");
    CIdxSQLite3DB db;
    // No key and one of 5 bytes instead of 32 are refused alike. SQLITE_AUTH, 23, gives 1023,
    // which a caller can tell from the 1026 of an unreadable file.
    for (const QByteArray& key : {QByteArray(), QByteArray("short")}) {
        const CIdxSQLite3Exception e =
            Thrown([&] { db.OpenAndConfigure(file.toUtf8().constData(), false, key, true); });
        EXPECT_EQ(e.Code(), 1000 + SQLITE_AUTH) << e.Message();
        // The failed open must leave the connection closed; the next round uses the same object
        // again.
        EXPECT_FALSE(db.IsOpen());
    }
}

TEST(IdxSQLite3KeyedTest, CloneAndReopenKeepTheKeyAndSeeNewCommits) {
    const QString file = sxtest::NewIndexFile("clone");
    CIdxSQLite3DB writer;
    writer.OpenAndConfigure(file.toUtf8().constData(), false, GetIndexKey(), true);
    writer.ExecSql("CREATE TABLE t(v)");
    CIdxSQLite3DB reader;
    reader.OpenAndConfigure(file.toUtf8().constData(), true, GetIndexKey(), true);
    // Getting SETUP_INDEX and reading rows through the clone shows that key and mode were carried
    // over; the test passes neither again.
    std::unique_ptr<CIdxSQLite3DB> clone(reader.Clone(false));
    EXPECT_EQ(clone->SetupMode(), SETUP_INDEX);
    EXPECT_TRUE(clone->IsReadOnly());
    // The row is committed after reader and clone were opened. Each query starts a new read, so
    // the clone sees it without being reopened.
    writer.ExecSql("INSERT INTO t VALUES(1)");
    EXPECT_EQ(sxtest::QueryValue(*clone, "SELECT count(*) FROM t"), "1");
    ASSERT_TRUE(reader.Reopen());
    EXPECT_EQ(reader.SetupMode(), SETUP_INDEX);
    EXPECT_EQ(sxtest::QueryValue(reader, "SELECT count(*) FROM t"), "1");
}

TEST(IdxSQLite3KeyedTest, ReadOnlyOpenWorksWithoutTheLogFiles) {
    const QString file = sxtest::NewIndexFile("nolog");
    const QString cache = file.left(file.size() - 4) + ".sxc";
    {
        // This is the only connection, so its close at the end of the scope is the last one, at
        // which SQLite writes the log back into the main file.
        CIdxSQLite3DB writer;
        writer.OpenAndConfigure(file.toUtf8().constData(), false, GetIndexKey(), true);
        writer.ExecSql("CREATE TABLE t(v)");
        writer.ExecSql("INSERT INTO t VALUES('kept')");
    }
    // A clean close folds the log into the file and removes it.
    QFile::remove(file + "-shm");
    // Makes sure that the case is the intended one: with a log still there, the reader could take
    // the row from it.
    ASSERT_FALSE(QFile::exists(cache));
    CIdxSQLite3DB reader;
    // In this mode a read-only connection normally works with the log and its shared-memory file.
    // Here it has to open with neither left behind and find the row in the main file.
    reader.OpenAndConfigure(file.toUtf8().constData(), true, GetIndexKey(), true);
    EXPECT_EQ(sxtest::QueryValue(reader, "SELECT v FROM t"), "kept");
}
