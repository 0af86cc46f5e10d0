// Settings database wrapper on real SQLite files: opening modes and set-up,
// waiting on a locked file, exact error codes and messages, parameter binding,
// and the cursor's column access and life cycle.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "TestEnvironment.h"
#include "settings/CppSQLite3DB.h"
#include "settings/CppSQLite3Exception.h"

namespace {

// Drives the database wrapper, its cursor and its exception type against real files. DbPath gives
// each test a path in a temporary folder, and the first writable connection creates the file.
// Thrown turns an expected exception into a value, so code and message can both be compared. Where
// locks or open modes matter, a second connection to the same file shows what the first one holds
// or permits. A query returns with its cursor already on the first row, so columns are read before
// any Step.
std::string DbPath(const QString& folder, const char* name = "store.db") {
    return (sxtest::MakeTempDir(folder) + "/" + name).toStdString();
}

// Runs call and returns the exception it throws; fails the test when none is thrown.
template <class Call>
CppSQLite3Exception Thrown(Call call) {
    try {
        call();
    } catch (const CppSQLite3Exception& e) {
        return e;
    }
    // ADD_FAILURE records the failure without leaving the function, so an exception must still be
    // returned. Its code -1 is none of SQLite's result codes, so the caller's own checks fail too.
    ADD_FAILURE() << "no CppSQLite3Exception";
    return CppSQLite3Exception(-1, "none thrown");
}

int QueryInt(CppSQLite3DB& db, const char* sql) {
    return db.QueryUtf8(sql).IntValue(0);
}

}  // namespace

TEST(CppSQLite3ExceptionTest, MessageIsCodeNameCodeAndDetail) {
    struct Case {
        int code;
        const char* expected;
    };
    // Extended codes are not reduced to their primary code: 266 is 10 + 256, yet it is not named
    // SQLITE_IOERR. 26, 99 and -1 lie just outside the named ranges.
    const Case kCases[] = {
        {0, "SQLITE_OK[0]: d"},
        {1, "SQLITE_ERROR[1]: d"},
        {5, "SQLITE_BUSY[5]: d"},
        {14, "SQLITE_CANTOPEN[14]: d"},
        {19, "SQLITE_CONSTRAINT[19]: d"},
        {24, "SQLITE_FORMAT[24]: d"},
        {25, "SQLITE_RANGE[25]: d"},
        {26, "UNKNOWN_ERROR[26]: d"},
        {100, "SQLITE_ROW[100]: d"},
        {101, "SQLITE_DONE[101]: d"},
        {1000, "CPPSQLITE_ERROR[1000]: d"},
        {SQLITE_IOERR_READ, "UNKNOWN_ERROR[266]: d"},
        {SQLITE_BUSY_SNAPSHOT, "UNKNOWN_ERROR[517]: d"},
        {-1, "UNKNOWN_ERROR[-1]: d"},
        {99, "UNKNOWN_ERROR[99]: d"},
    };
    for (const auto& c : kCases) {
        const CppSQLite3Exception e(c.code, "d");
        EXPECT_EQ(e.ErrorCode(), c.code);
        EXPECT_STREQ(e.ErrorMessage(), c.expected);
    }
}

TEST(CppSQLite3ExceptionTest, CodeNamesMatchSqlitePrimaryCodes) {
    // The position in the array is the code, so the names must stay in the order of SQLite's
    // numbers.
    const char* kNames[] = {
        "SQLITE_OK",       "SQLITE_ERROR",     "SQLITE_INTERNAL", "SQLITE_PERM",
        "SQLITE_ABORT",    "SQLITE_BUSY",      "SQLITE_LOCKED",   "SQLITE_NOMEM",
        "SQLITE_READONLY", "SQLITE_INTERRUPT", "SQLITE_IOERR",    "SQLITE_CORRUPT",
        "SQLITE_NOTFOUND", "SQLITE_FULL",      "SQLITE_CANTOPEN", "SQLITE_PROTOCOL",
        "SQLITE_EMPTY",    "SQLITE_SCHEMA",    "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
        "SQLITE_MISMATCH", "SQLITE_MISUSE",    "SQLITE_NOLFS",    "SQLITE_AUTH",
        "SQLITE_FORMAT",   "SQLITE_RANGE"};
    for (int code = 0; code < 26; ++code) {
        EXPECT_STREQ(CppSQLite3Exception::CodeName(code), kNames[code]) << code;
    }
    // Ties the loop's upper bound to the SQLite header: the last name in the table belongs to code
    // 25.
    EXPECT_EQ(SQLITE_RANGE, 25);
}

TEST(CppSQLite3ExceptionTest, CopiesOwnTheirMessage) {
    CppSQLite3Exception copy(0, "x");
    {
        // The percent sign and the quotes must come through unchanged, which they would not if the
        // detail were used as a printf format.
        const CppSQLite3Exception original(19, "it's 100% \"quoted\"");
        // Assigns over an object that already holds a message. The original dies at the end of the
        // block, so a copy that merely shared its pointer would be left dangling.
        copy = original;
        const CppSQLite3Exception constructed(original);
        EXPECT_STREQ(constructed.ErrorMessage(), original.ErrorMessage());
    }
    EXPECT_EQ(copy.ErrorCode(), 19);
    EXPECT_STREQ(copy.ErrorMessage(), "SQLITE_CONSTRAINT[19]: it's 100% \"quoted\"");
}

TEST(CppSQLite3DBTest, ReadWriteOpenCreatesPrivateFileReadOnlyDoesNot) {
    const std::string path = DbPath("create");
    {
        CppSQLite3DB db;
        const auto e = Thrown([&] { db.Open(path.c_str(), true); });
        EXPECT_EQ(e.ErrorCode(), SQLITE_CANTOPEN);
        EXPECT_STREQ(e.ErrorMessage(), "SQLITE_CANTOPEN[14]: unable to open database file");
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));

    CppSQLite3DB db;
    EXPECT_TRUE(db.Open(path.c_str(), false));
    db.ExecSql("CREATE TABLE t(a);");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // Only the permission bits are compared. SQLite by itself creates files with 0644 less the
    // umask, so 0600 has to come from the wrapper.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(CppSQLite3DBTest, ReadOnlyConnectionReadsButRefusesWrites) {
    const std::string path = DbPath("readonly");
    CppSQLite3DB writer;
    writer.Open(path.c_str(), false);
    writer.ExecSql("CREATE TABLE t(a); INSERT INTO t VALUES(7);");

    CppSQLite3DB reader;
    EXPECT_TRUE(reader.Open(path.c_str(), true));
    EXPECT_EQ(QueryInt(reader, "SELECT a FROM t"), 7);
    // The file is writable through the other connection, so this refusal comes from the open mode
    // and not from file permissions.
    const auto e = Thrown([&] { reader.ExecSql("INSERT INTO t VALUES(8);"); });
    EXPECT_EQ(e.ErrorCode(), SQLITE_READONLY);
    EXPECT_STREQ(e.ErrorMessage(), "SQLITE_READONLY[8]: attempt to write a readonly database");
}

TEST(CppSQLite3DBTest, EveryOpenSetsBusyTimeoutAndSetUp) {
    const std::string path = DbPath("setup");
    CppSQLite3DB writer;
    writer.Open(path.c_str(), false);
    writer.ExecSql("CREATE TABLE t(a);");
    // These settings belong to a connection and are not stored in the file, so a read-only open
    // has to make them again just as a writable one does.
    for (const bool readOnly : {false, true}) {
        CppSQLite3DB db;
        db.Open(path.c_str(), readOnly);
        // In milliseconds: a locked file is waited for up to one minute.
        EXPECT_EQ(QueryInt(db, "PRAGMA busy_timeout"), 60000) << readOnly;
        EXPECT_EQ(QueryInt(db, "PRAGMA trusted_schema"), 0) << readOnly;
        EXPECT_EQ(QueryInt(db, "PRAGMA foreign_keys"), 1) << readOnly;
        // For temp_store, 2 means MEMORY; for synchronous, 2 means FULL.
        EXPECT_EQ(QueryInt(db, "PRAGMA temp_store"), 2) << readOnly;
        EXPECT_EQ(QueryInt(db, "PRAGMA synchronous"), 2) << readOnly;
        EXPECT_TRUE(db.RunSetUp());
    }
}

TEST(CppSQLite3DBTest, WriterWaitsForLockHeldByAnotherConnection) {
    const std::string path = DbPath("busy");
    CppSQLite3DB holder;
    holder.Open(path.c_str(), false);
    holder.ExecSql("CREATE TABLE t(a);");
    // BEGIN IMMEDIATE takes the write lock at once and keeps it until COMMIT, so the thread's
    // insert is sure to find the file locked.
    holder.ExecSql("BEGIN IMMEDIATE; INSERT INTO t VALUES(1);");

    std::atomic<bool> done{false};
    std::atomic<int> changes{-1};
    std::thread writer([&] {
        // The thread needs a connection of its own. An insert through holder would join its open
        // transaction and would not wait.
        CppSQLite3DB db;
        db.Open(path.c_str(), false);
        changes = db.ExecSql("INSERT INTO t VALUES(?);", {2});
        done = true;
    });
    // Without the busy time-out the insert would fail with SQLITE_BUSY at once.
    EXPECT_FALSE(sxtest::WaitUntil([&] { return done.load(); }, 300));
    // Releasing the lock lets the waiting insert go through; the test does not repeat it. The 20
    // seconds allowed stay below the 60-second busy time-out.
    holder.ExecSql("COMMIT;");
    EXPECT_TRUE(sxtest::WaitUntil([&] { return done.load(); }, 20000));
    writer.join();
    EXPECT_EQ(changes.load(), 1);
    // One row from the holder's transaction and one from the thread.
    EXPECT_EQ(QueryInt(holder, "SELECT count(*) FROM t"), 2);
}

TEST(CppSQLite3DBTest, ClosedObjectThrowsDatabaseNotOpen) {
    CppSQLite3DB db;
    EXPECT_FALSE(db.IsOpen());
    // Close must do nothing on an object that was never opened, and again when repeated.
    db.Close();
    db.Close();
    // std::function is spelled out because the list needs one element type, while each lambda has
    // a type of its own.
    const auto calls = {
        std::function<void()>([&] { db.ExecSqlUtf8("SELECT 1"); }),
        std::function<void()>([&] { db.ExecSql("SELECT 1", {}); }),
        std::function<void()>([&] { db.Prepare("SELECT 1"); }),
        std::function<void()>([&] { db.QueryUtf8("SELECT 1"); }),
        std::function<void()>([&] { db.Query("SELECT ?", {1}); }),
        std::function<void()>([&] { db.RequireOpen(); }),
    };
    for (const auto& call : calls) {
        const auto e = Thrown(call);
        // 1000 marks an error raised by the wrapper itself, not one returned by SQLite.
        EXPECT_EQ(e.ErrorCode(), 1000);
        EXPECT_STREQ(e.ErrorMessage(), "CPPSQLITE_ERROR[1000]: Database not open");
    }
}

TEST(CppSQLite3DBTest, OpeningAnotherFileClosesTheFirst) {
    const std::string first = DbPath("first");
    const std::string second = DbPath("second");
    CppSQLite3DB db;
    db.Open(first.c_str(), false);
    // The transaction is left open on purpose: its write lock goes away only if the next Open
    // closes this connection.
    db.ExecSql("CREATE TABLE only_in_first(a); BEGIN IMMEDIATE;");
    db.Open(second.c_str(), false);
    // The missing table shows that the object now talks to the second file.
    const auto e = Thrown([&] { db.ExecSql("SELECT * FROM only_in_first;"); });
    EXPECT_STREQ(e.ErrorMessage(), "SQLITE_ERROR[1]: no such table: only_in_first");

    // The first file's write lock went with its connection.
    CppSQLite3DB other;
    other.Open(first.c_str(), false);
    EXPECT_EQ(other.ExecSql("INSERT INTO only_in_first VALUES(1);"), 1);
}

TEST(CppSQLite3DBTest, FailedOpenThrowsAndNextOpenWorks) {
    const std::string missingFolder = (sxtest::TestRoot() + "/no/such/dir/x.db").toStdString();
    CppSQLite3DB db;
    const auto e = Thrown([&] { db.Open(missingFolder.c_str(), false); });
    EXPECT_EQ(e.ErrorCode(), SQLITE_CANTOPEN);
    // SQLite can hand back a handle even when opening fails, so the object must accept Close after
    // the exception and then be ready for another Open.
    db.Close();
    EXPECT_FALSE(db.IsOpen());

    const std::string good = DbPath("afterfail");
    EXPECT_TRUE(db.Open(good.c_str(), false));
    EXPECT_EQ(QueryInt(db, "SELECT 41 + 1"), 42);
}

TEST(CppSQLite3DBTest, StatementFailuresCarryCodeAndSqliteText) {
    const std::string path = DbPath("errors");
    CppSQLite3DB db;
    db.Open(path.c_str(), false);
    db.ExecSql("CREATE TABLE t(a UNIQUE); INSERT INTO t VALUES(1);");
    struct Case {
        std::function<void()> call;
        int code;
        const char* message;
    };
    // The duplicate key is tried both as plain SQL and as a bound value, so both ways must report
    // the same code and text.
    const Case kCases[] = {
        {[&] { db.ExecSql("INSERT INTO t VALUES(1);"); }, 19,
         "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: t.a"},
        {[&] { db.ExecSql("INSERT INTO t VALUES(?);", {1}); }, 19,
         "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: t.a"},
        {[&] { db.ExecSql("SELEC 1;"); }, 1, "SQLITE_ERROR[1]: near \"SELEC\": syntax error"},
        {[&] { db.Query("SELEC 1"); }, 1, "SQLITE_ERROR[1]: near \"SELEC\": syntax error"},
        {[&] {
             // Two values for one placeholder. The 1 would also break the UNIQUE rule, so getting
             // code 25 and not 19 shows that binding fails before the statement runs.
             db.ExecSql("INSERT INTO t VALUES(?);", {1, 2});
         },
         25, "SQLITE_RANGE[25]: column index out of range"},
        {[&] { db.Query("SELECT abs(-9223372036854775807 - 1)"); }, 1,
         "SQLITE_ERROR[1]: integer overflow"},
        {[&] { db.Query("  -- nothing"); }, 1000, "CPPSQLITE_ERROR[1000]: Empty statement"},
    };
    for (const auto& c : kCases) {
        const auto e = Thrown(c.call);
        EXPECT_EQ(e.ErrorCode(), c.code) << c.message;
        EXPECT_STREQ(e.ErrorMessage(), c.message);
    }
    // Only the row from the set-up remains: none of the failing inserts left anything behind.
    EXPECT_EQ(QueryInt(db, "SELECT count(*) FROM t"), 1);
}

TEST(CppSQLite3DBTest, ValuesAreBoundNeverPasted) {
    const std::string path = DbPath("bind");
    CppSQLite3DB db;
    db.Open(path.c_str(), false);
    db.ExecSql("CREATE TABLE t(k, v);");
    // Pasted into the SQL, the quote and bracket would close the VALUES list and the rest would
    // drop the table. The %1 would reveal a substitution by QString::arg.
    const QString hostile = "x'); DROP TABLE t; -- \"%1\" 中文";
    // An invalid QVariant is stored as SQL NULL, so typeof gives "null" for this row.
    EXPECT_EQ(db.ExecSql("INSERT INTO t VALUES(?, ?);", {hostile, QVariant()}), 1);
    // A null QString is bound as empty text, not as NULL: the key "" finds this row below. The
    // bool is stored as the integer 1.
    EXPECT_EQ(db.ExecSql("INSERT INTO t VALUES(?, ?);", {QString(), true}), 1);
    // This is 2^53 + 1, the first whole number a double cannot hold. A detour through floating
    // point would bring back a value ending in 992.
    EXPECT_EQ(db.ExecSql("INSERT INTO t VALUES(?, ?);", {"big", Q_INT64_C(9007199254740993)}), 1);
    // All three rows match, which also shows that no key is NULL, since NULL <> 'none' is not true
    // in SQL.
    EXPECT_EQ(db.ExecSql("UPDATE t SET v = v WHERE k <> ?;", {"none"}), 3);

    struct Case {
        QVariant key;
        const char* type;
        const char* text;
    };
    const Case kCases[] = {{hostile, "null", "<null>"},
                           {QString(""), "integer", "1"},
                           {"big", "integer", "9007199254740993"}};
    for (const auto& c : kCases) {
        auto q = db.Query("SELECT typeof(v), v FROM t WHERE k = ?", {c.key});
        ASSERT_FALSE(q.IsDone()) << c.text;
        EXPECT_STREQ(q.TextValue(0), c.type);
        // The second argument is what a NULL column gives.
        EXPECT_STREQ(q.TextValue(1, "<null>"), c.text);
    }
    auto stored = db.QueryUtf8("SELECT k FROM t WHERE rowid = 1");
    EXPECT_EQ(QString::fromUtf8(stored.TextValue("k")), hostile);
}

TEST(CppSQLite3QueryTest, WalksRowsAndReadsColumns) {
    const std::string path = DbPath("rows");
    CppSQLite3DB db;
    db.Open(path.c_str(), false);
    db.ExecSql("CREATE TABLE t(n INTEGER, s TEXT); INSERT INTO t VALUES(1, 'one'), (NULL, NULL);");

    // The aliases make "n" the name of columns 0 and 3, and let "s" and "S" differ only in case.
    auto q = db.Query("SELECT n, s, n AS S, s AS n FROM t ORDER BY rowid");
    EXPECT_EQ(q.ColumnCount(), 4);
    EXPECT_EQ(q.ColumnIndex("n"), 0);  // the first of two columns named "n"
    EXPECT_EQ(q.ColumnIndex("S"), 2);  // names compare case-sensitively
    EXPECT_EQ(q.IntValue("n", -1), 1);
    EXPECT_STREQ(q.TextValue("s", "?"), "one");
    EXPECT_EQ(q.ColumnType(1), SQLITE_TEXT);
    q.Step();
    ASSERT_FALSE(q.IsDone());
    EXPECT_EQ(q.ColumnType(0), SQLITE_NULL);
    // SQLite's own conversion would turn NULL into 0; the wrapper returns the caller's default, so
    // the two can be told apart.
    EXPECT_EQ(q.IntValue(0, -1), -1);
    EXPECT_STREQ(q.TextValue(1, "fallback"), "fallback");
    // Moving past the last row is not an error; it only makes IsDone true.
    q.Step();
    EXPECT_TRUE(q.IsDone());
}

TEST(CppSQLite3QueryTest, EmptyResultIsDoneAtOnceWithItsColumns) {
    const std::string path = DbPath("empty");
    CppSQLite3DB db;
    db.Open(path.c_str(), false);
    db.ExecSql("CREATE TABLE t(a, b);");
    auto q = db.Query("SELECT a, b FROM t WHERE a = ?", {1});
    // The query has already taken its first step, so an empty result is done before any call to
    // Step. The column count comes from the statement and needs no row.
    EXPECT_TRUE(q.IsDone());
    EXPECT_EQ(q.ColumnCount(), 2);
}

TEST(CppSQLite3QueryTest, BadColumnsAndFinishedStatementsThrow) {
    const std::string path = DbPath("bad");
    CppSQLite3DB db;
    db.Open(path.c_str(), false);
    auto q = db.QueryUtf8("SELECT 1 AS a");
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // The result has the single column "a", so index 1 is the first past the end and "A" fails on
    // case. A null name gives the same error as an unknown one.
    const Case kCases[] = {
        {[&] { q.ColumnType(1); }, "CPPSQLITE_ERROR[1000]: Invalid field index requested"},
        {[&] { q.IntValue(-1); }, "CPPSQLITE_ERROR[1000]: Invalid field index requested"},
        {[&] { q.ColumnIndex("A"); }, "CPPSQLITE_ERROR[1000]: Invalid field name requested"},
        {[&] { q.TextValue(static_cast<const char*>(nullptr)); },
         "CPPSQLITE_ERROR[1000]: Invalid field name requested"},
    };
    for (const auto& c : kCases) {
        EXPECT_STREQ(Thrown(c.call).ErrorMessage(), c.message);
    }
    // A second call on a finished statement must not throw.
    q.FinishStatement();
    q.FinishStatement();
    for (const auto& call :
         {std::function<void()>([&] { q.IsDone(); }), std::function<void()>([&] { q.Step(); }),
          std::function<void()>([&] { q.IntValue(0); })}) {
        // Even IsDone throws here and does not return true, so a finished statement cannot be
        // taken for one that ran out of rows.
        EXPECT_STREQ(Thrown(call).ErrorMessage(),
                     "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
    }
}

TEST(CppSQLite3QueryTest, FailingStepFinishesTheStatement) {
    const std::string path = DbPath("stepfail");
    CppSQLite3DB db;
    db.Open(path.c_str(), false);
    db.ExecSql("CREATE TABLE t(x); INSERT INTO t VALUES(1), (2);");
    // -9223372036854775807 - 1 is the smallest 64-bit integer and has no positive counterpart, so
    // abs fails on it. It is written as a subtraction because 9223372036854775808 would be read as
    // a floating-point number.
    auto q =
        db.QueryUtf8("SELECT CASE WHEN x = 2 THEN abs(-9223372036854775807 - 1) ELSE x END FROM t");
    // Rows are computed one step at a time, so the first is readable although the second is going
    // to fail.
    EXPECT_EQ(q.IntValue(0), 1);
    const auto e = Thrown([&] { q.Step(); });
    EXPECT_STREQ(e.ErrorMessage(), "SQLITE_ERROR[1]: integer overflow");
    // After the failed step the cursor answers as it does after FinishStatement.
    EXPECT_STREQ(Thrown([&] { q.IsDone(); }).ErrorMessage(),
                 "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
    // The finished statement holds no lock: the file is writable again.
    CppSQLite3DB other;
    other.Open(path.c_str(), false);
    EXPECT_EQ(other.ExecSql("DELETE FROM t;"), 2);
}
