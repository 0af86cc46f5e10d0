// The page-encrypting VFS on real files and real processes: no plaintext on disk,
// the log named ".sxc" and owner-only, wrong or missing keys refused on the first read
// without harming the data, damage told from a wrong key, plaintext journals and
// temporary files refused, durability across kill -9, and a reader in another process.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <functional>
#include <memory>
#include <string>

#include "ChildProcess.h"
#include "TestEnvironment.h"
#include "store/cipher/CipherVfs.h"

namespace {

const QByteArray kKey(kCipherKeySize, '\x5a');
const QByteArray kOtherKey(kCipherKeySize, '\x5b');
constexpr char kMarker[] = "plaintextmarker";
constexpr int kBatchRows = 100;

// One connection, closed when it goes out of scope.
class CConnection {
public:
    // vfs null: SQLite's default VFS. key empty: not keyed.
    CConnection(const QString& path, const QByteArray& key, const char* vfs = kCipherVfsName) {
        EXPECT_TRUE(RegisterCipherVfs());
        m_rc =
            sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, vfs);
        if (m_rc == SQLITE_OK && !key.isEmpty()) {
            m_keyed = KeyConnection(m_db, key);
        }
        if (m_db != nullptr) {
            sqlite3_busy_timeout(m_db, 10000);
        }
    }
    ~CConnection() { sqlite3_close_v2(m_db); }
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    sqlite3* Db() const { return m_db; }
    int OpenRc() const { return m_rc; }
    bool Keyed() const { return m_keyed; }

    // The primary result code of running sql.
    int Exec(const std::string& sql) const {
        const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
        return rc & 0xff;
    }

    // The first column of the first row as text; rc gets the primary result code.
    std::string Text(const std::string& sql, int* rc = nullptr) const {
        sqlite3_stmt* statement = nullptr;
        int code = sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr);
        std::string value;
        if (code == SQLITE_OK) {
            code = sqlite3_step(statement);
            if (code == SQLITE_ROW) {
                const auto* text = sqlite3_column_text(statement, 0);
                value = text != nullptr ? reinterpret_cast<const char*>(text) : "";
                code = SQLITE_OK;
            } else if (code == SQLITE_DONE) {
                code = SQLITE_OK;
            }
        }
        sqlite3_finalize(statement);
        if (rc != nullptr) {
            *rc = code & 0xff;
        }
        return value;
    }

    long long Number(const std::string& sql, int* rc = nullptr) const {
        const std::string text = Text(sql, rc);
        return text.empty() ? -1 : std::stoll(text);
    }

private:
    sqlite3* m_db = nullptr;
    int m_rc = SQLITE_ERROR;
    bool m_keyed = false;
};

std::string RowText(long long id) {
    return "row " + std::to_string(id) + " " + kMarker + " " + std::string(300, 'a' + id % 26);
}

// Commits batches of kBatchRows rows into the full-text table t; batch b holds the
// ids b * kBatchRows + 1 ... (b + 1) * kBatchRows. After each commit, onCommit(b).
void CommitBatches(const CConnection& db, int first, int count,
                   const std::function<void(int)>& onCommit = {}) {
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.Db(), "INSERT INTO t(docid, content) VALUES(?, ?)", -1, &insert,
                                 nullptr),
              SQLITE_OK);
    for (int batch = first; batch < first + count; ++batch) {
        ASSERT_EQ(db.Exec("BEGIN"), SQLITE_OK);
        for (long long id = batch * kBatchRows + 1; id <= (batch + 1) * kBatchRows; ++id) {
            const std::string text = RowText(id);
            sqlite3_bind_int64(insert, 1, id);
            sqlite3_bind_text(insert, 2, text.c_str(), -1, SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE) << sqlite3_errmsg(db.Db());
            sqlite3_reset(insert);
        }
        ASSERT_EQ(db.Exec("COMMIT"), SQLITE_OK) << sqlite3_errmsg(db.Db());
        if (onCommit) {
            onCommit(batch);
        }
    }
    sqlite3_finalize(insert);
}

void CreateSchema(const CConnection& db) {
    ASSERT_EQ(db.OpenRc(), SQLITE_OK);
    ASSERT_TRUE(db.Keyed());
    ASSERT_EQ(db.Text("PRAGMA journal_mode=WAL"), "wal");
    ASSERT_EQ(db.Exec("PRAGMA synchronous=NORMAL"), SQLITE_OK);
    ASSERT_EQ(db.Exec("CREATE VIRTUAL TABLE t USING fts4(content)"), SQLITE_OK);
}

// A database of `batches` committed batches. With keepLog the writer closes without
// checkpointing, so the committed rows stay in the log; removing the WAL index then
// makes the next open recover the log.
QString MakeDatabase(const QString& name, int batches, bool keepLog) {
    const QString path = sxtest::MakeTempDir(name) + "/" + name + ".sxi";
    CConnection db(path, kKey);
    CreateSchema(db);
    if (keepLog) {
        sqlite3_db_config(db.Db(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        db.Exec("PRAGMA wal_autocheckpoint=0");
    }
    CommitBatches(db, 0, batches);
    return path;
}

QString LogPath(const QString& database) {
    return database.left(database.size() - 4) + ".sxc";
}

int FileMode(const QString& path) {
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : -1;
}

bool IntegrityOk(const CConnection& db) {
    return db.Text("PRAGMA integrity_check") == "ok" &&
           db.Exec("INSERT INTO t(t) VALUES('integrity-check')") == SQLITE_OK;
}

}  // namespace

TEST(CipherVfsTest, FilesHoldNoPlaintextAndTheKeyReadsEverythingBack) {
    const QString path = sxtest::MakeTempDir("plain") + "/p.sxi";
    {
        CConnection db(path, kKey);
        CreateSchema(db);
        db.Exec("PRAGMA wal_autocheckpoint=0");
        CommitBatches(db, 0, 5);
        // Committed rows sit in the log now; a checkpoint moves them into the database.
        ASSERT_EQ(db.Exec("PRAGMA wal_checkpoint(PASSIVE)"), SQLITE_OK);
        CommitBatches(db, 5, 5);
        EXPECT_FALSE(sxtest::ReadFile(path).contains(kMarker));
        EXPECT_FALSE(sxtest::ReadFile(LogPath(path)).contains(kMarker));
        EXPECT_GT(QFileInfo(LogPath(path)).size(), 0);
    }
    // Plain SQLite cannot even tell what the file is.
    EXPECT_FALSE(sxtest::ReadFile(path).startsWith("SQLite format 3"));
    EXPECT_FALSE(sxtest::ReadFile(path).contains(kMarker));

    CConnection db(path, kKey);
    EXPECT_EQ(db.Number("SELECT count(*) FROM t"), 10 * kBatchRows);
    EXPECT_EQ(db.Number("SELECT count(*) FROM t WHERE t MATCH 'plaintextmarker'"), 10 * kBatchRows);
    EXPECT_EQ(db.Text("SELECT content FROM t WHERE docid = 777"), RowText(777));
    EXPECT_TRUE(IntegrityOk(db));
}

TEST(CipherVfsTest, LogIsNamedSxcBesideTheDatabaseAndOwnerOnly) {
    const QString folder = sxtest::MakeTempDir("names");
    const QString path = folder + "/media.user.DISK.sxi";
    const mode_t oldMask = ::umask(022);
    CConnection db(path, kKey);
    CreateSchema(db);
    CommitBatches(db, 0, 1);
    ::umask(oldMask);

    EXPECT_TRUE(QFileInfo::exists(folder + "/media.user.DISK.sxc"));
    EXPECT_TRUE(QFileInfo::exists(path + "-shm"));
    EXPECT_FALSE(QFileInfo::exists(path + "-wal"));
    EXPECT_EQ(FileMode(path), 0600);
    EXPECT_EQ(FileMode(folder + "/media.user.DISK.sxc"), 0600);
    EXPECT_EQ(FileMode(path + "-shm"), 0600);
}

TEST(CipherVfsTest, LogTakesTheModeOfItsDatabase) {
    const QString path = MakeDatabase("mode", 1, false);
    ASSERT_FALSE(QFileInfo::exists(LogPath(path)));  // removed by the last close
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    CConnection db(path, kKey);
    CommitBatches(db, 1, 1);
    EXPECT_EQ(FileMode(LogPath(path)), 0640);
}

// Every way of reading without the right key fails on the first read with
// SQLITE_NOTADB, also when that process is the one that must recover the log, and
// the right key still finds every committed row afterwards.
TEST(CipherVfsTest, WrongOrMissingKeyFailsFirstReadAndHarmsNothing) {
    struct Case {
        const char* name;
        QByteArray key;
        const char* vfs;
    };
    const Case kCases[] = {
        {"wrong key", kOtherKey, kCipherVfsName},
        {"no key", QByteArray(), kCipherVfsName},
        {"plain SQLite", QByteArray(), nullptr},
    };
    for (const bool keepLog : {false, true}) {
        const QString path = MakeDatabase("wrong", 4, keepLog);
        for (const Case& c : kCases) {
            const QString context = QString("%1, log kept %2").arg(c.name).arg(keepLog);
            if (keepLog) {
                ASSERT_GT(QFileInfo(LogPath(path)).size(), 4 * kBatchRows * 300);
                QFile::remove(path + "-shm");  // this reader must recover the log
            }
            {
                CConnection db(path, c.key, c.vfs);
                ASSERT_EQ(db.OpenRc(), SQLITE_OK) << context.toStdString();
                // Keying reads nothing, so it succeeds; the first read tells.
                EXPECT_EQ(db.Keyed(), !c.key.isEmpty()) << context.toStdString();
                int rc = SQLITE_OK;
                db.Number("SELECT count(*) FROM t", &rc);
                EXPECT_EQ(rc, SQLITE_NOTADB) << context.toStdString();
                EXPECT_EQ(db.Exec("INSERT INTO t(content) VALUES('x')"), SQLITE_NOTADB)
                    << context.toStdString();
            }
            CConnection db(path, kKey);
            EXPECT_EQ(db.Number("SELECT count(*) FROM t"), 4 * kBatchRows) << context.toStdString();
            EXPECT_TRUE(IntegrityOk(db)) << context.toStdString();
            if (keepLog) {
                // Keep the rows in the log for the next case: no checkpoint at close.
                sqlite3_db_config(db.Db(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            }
        }
    }
}

TEST(CipherVfsTest, KeyingNeedsTheCipherVfsAndAFullKey) {
    const QString path = sxtest::MakeTempDir("keying") + "/k.sxi";
    CConnection plain(path, QByteArray(), nullptr);
    EXPECT_FALSE(KeyConnection(plain.Db(), kKey));
    CConnection shortKey(path, kKey.left(16));
    EXPECT_FALSE(shortKey.Keyed());
    EXPECT_FALSE(KeyConnection(nullptr, kKey));
}

// Damage to a page other than page 1 is SQLITE_CORRUPT (the right key opens page 1);
// damage to page 1 cannot be told from a wrong key: SQLITE_NOTADB. Both mean rebuild.
TEST(CipherVfsTest, DamagedPagesAreCorruptOrNotADatabase) {
    struct Case {
        const char* name;
        qint64 offset;
        int expected;
    };
    const Case kCases[] = {
        {"page 1 data", 200, SQLITE_NOTADB},
        {"page 1 tag", 4096 - 3, SQLITE_NOTADB},
        {"a later page", 3 * 4096 + 1000, SQLITE_CORRUPT},
    };
    for (const Case& c : kCases) {
        const QString path = MakeDatabase("damage", 3, false);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.seek(c.offset));
            char byte = 0;
            file.getChar(&byte);
            file.seek(c.offset);
            file.putChar(static_cast<char>(byte ^ 0x40));
        }
        CConnection db(path, kKey);
        int rc = SQLITE_OK;
        // Reads every page in use; SQLite lists a page it cannot read with the error.
        const std::string check = db.Text("PRAGMA integrity_check", &rc);
        if (c.expected == SQLITE_NOTADB) {
            EXPECT_EQ(rc, SQLITE_NOTADB) << c.name;
        } else {
            EXPECT_NE(check.find("error code=11"), std::string::npos) << c.name << ": " << check;
        }
    }
}

// A log frame that does not open during recovery is a torn write: the log ends
// before it, so only the transaction it belongs to is dropped.
TEST(CipherVfsTest, DamagedLogFrameEndsTheLogThere) {
    const QString path = MakeDatabase("torn", 4, true);
    QFile::remove(path + "-shm");
    {
        QFile log(LogPath(path));
        ASSERT_TRUE(log.open(QIODevice::ReadWrite));
        const qint64 lastPayload = log.size() - 4096;  // the last frame: the commit frame
        // Flip bits rather than write a value: the byte may already hold any value.
        ASSERT_TRUE(log.seek(lastPayload + 100));
        char byte = 0;
        ASSERT_TRUE(log.getChar(&byte));
        ASSERT_TRUE(log.seek(lastPayload + 100));
        log.putChar(static_cast<char>(byte ^ 0x40));
    }
    CConnection db(path, kKey);
    EXPECT_EQ(db.Number("SELECT count(*) FROM t"), 3 * kBatchRows);
    EXPECT_TRUE(IntegrityOk(db));
}

// Rollback journals and temporary files would hold plaintext pages.
TEST(CipherVfsTest, PlaintextJournalsAndTemporaryStoresAreRefused) {
    const QString path = MakeDatabase("journal", 2, false);
    CConnection db(path, kKey);
    for (const char* mode : {"DELETE", "TRUNCATE", "PERSIST", "MEMORY", "OFF", "delete"}) {
        EXPECT_EQ(db.Exec(std::string("PRAGMA journal_mode=") + mode), SQLITE_ERROR) << mode;
    }
    EXPECT_EQ(db.Text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(db.Exec("PRAGMA temp_store=FILE"), SQLITE_ERROR);
    EXPECT_EQ(db.Exec("PRAGMA temp_store=DEFAULT"), SQLITE_ERROR);
    EXPECT_EQ(db.Number("PRAGMA temp_store"), 2);
    EXPECT_EQ(db.Number("PRAGMA mmap_size=268435456"), 0);

    // VACUUM and big sorts run in memory and the data survives them.
    EXPECT_EQ(db.Exec("VACUUM"), SQLITE_OK);
    EXPECT_EQ(db.Number("SELECT count(*) FROM (SELECT content FROM t ORDER BY content DESC)"),
              2 * kBatchRows);
    EXPECT_TRUE(IntegrityOk(db));
    const QStringList files = QFileInfo(path).dir().entryList(QDir::Files);
    EXPECT_EQ(files, QStringList({"journal.sxc", "journal.sxi", "journal.sxi-shm"}));
    EXPECT_FALSE(sxtest::ReadFile(path).contains(kMarker));
}

// Child: commits batches into the database named in SX_CIPHER_DB until killed (or
// SX_CIPHER_BATCHES batches are done), appending each committed batch's number to
// the progress file once its commit returned.
TEST(CipherVfsChild, CommitBatches) {
    const QString path = qEnvironmentVariable("SX_CIPHER_DB");
    if (path.isEmpty()) {
        GTEST_SKIP() << "run by the cross-process tests of CipherVfsTest";
    }
    const QString progress = qEnvironmentVariable("SX_CIPHER_PROGRESS");
    const int limit = qEnvironmentVariableIntValue("SX_CIPHER_BATCHES");
    CConnection db(path, kKey);
    ASSERT_TRUE(db.Keyed());
    db.Exec("PRAGMA synchronous=NORMAL");
    db.Exec("PRAGMA cache_size=" + qEnvironmentVariable("SX_CIPHER_CACHE", "-2000").toStdString());
    const int first = static_cast<int>(db.Number("SELECT count(*) FROM t")) / kBatchRows;
    QFile log(progress);
    ASSERT_TRUE(log.open(QIODevice::Append));
    // Without a limit it runs until killed; the bound only stops an orphan.
    CommitBatches(db, first, limit > 0 ? limit : 500, [&log](int batch) {
        log.write(QByteArray::number(batch) + "\n");
        log.flush();
    });
}

namespace {

// The batches a child reported committed.
int LastReported(const QString& progress) {
    const QList<QByteArray> lines = sxtest::ReadFile(progress).split('\n');
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (!it->isEmpty()) {
            return it->toInt();
        }
    }
    return -1;
}

std::unique_ptr<QProcess> StartWriter(const QString& path, const QString& progress,
                                      const QString& cache, int batches = 0) {
    QProcessEnvironment env;
    env.insert("SX_CIPHER_DB", path);
    env.insert("SX_CIPHER_PROGRESS", progress);
    env.insert("SX_CIPHER_CACHE", cache);
    env.insert("SX_CIPHER_BATCHES", QString::number(batches));
    return sxtest::StartSelf("CipherVfsChild.CommitBatches", env);
}

}  // namespace

// kill -9 in the middle of a batch: the database opens sound and holds every batch
// the writer reported, and no half batch. A small cache makes the writer spill
// uncommitted pages into the log; a removed WAL index forces a full recovery.
TEST(CipherVfsTest, KilledWriterLosesNoCommittedBatch) {
    struct Round {
        const char* cache;
        bool removeWalIndex;
        int killAfter;  // batches
    };
    const Round kRounds[] = {
        {"-2000", false, 8}, {"20", true, 5}, {"20", false, 12}, {"-2000", true, 20}};
    const QString path = MakeDatabase("kill", 0, false);
    const QString progress = QFileInfo(path).absolutePath() + "/progress";
    int total = 0;
    for (const Round& round : kRounds) {
        QFile::remove(progress);
        auto writer = StartWriter(path, progress, round.cache);
        ASSERT_TRUE(sxtest::WaitUntil(
            [&] { return LastReported(progress) >= total + round.killAfter - 1; }, 30000));
        writer->kill();  // SIGKILL
        ASSERT_TRUE(writer->waitForFinished(10000));
        const int lastReported = LastReported(progress);
        if (round.removeWalIndex) {
            QFile::remove(path + "-shm");
        }
        CConnection db(path, kKey);
        ASSERT_TRUE(IntegrityOk(db)) << round.cache;
        const long long rows = db.Number("SELECT count(*) FROM t");
        EXPECT_EQ(rows % kBatchRows, 0);
        EXPECT_GE(rows, (lastReported + 1) * kBatchRows);
        EXPECT_EQ(db.Number("SELECT max(docid) FROM t"), rows);
        EXPECT_EQ(db.Number("SELECT count(*) FROM t WHERE t MATCH 'plaintextmarker'"), rows);
        total = static_cast<int>(rows / kBatchRows);
        // Leave the log as the crash left it for the next round.
        sqlite3_db_config(db.Db(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
}

// A reader in this process sees only whole committed batches, growing, while a
// writer in another process commits.
TEST(CipherVfsTest, ReaderInAnotherProcessSeesCommittedRows) {
    const QString path = MakeDatabase("reader", 1, false);
    const QString progress = QFileInfo(path).absolutePath() + "/progress";
    auto writer = StartWriter(path, progress, "-2000", 60);
    CConnection reader(path, kKey);
    long long last = 0;
    int midway = 0;  // snapshots taken while some but not all batches were in
    QDeadlineTimer deadline(60000);
    while (writer->state() != QProcess::NotRunning && !deadline.hasExpired()) {
        ASSERT_EQ(reader.Exec("BEGIN"), SQLITE_OK);
        int rc = SQLITE_OK;
        const long long rows = reader.Number("SELECT count(*) FROM t", &rc);
        ASSERT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(reader.Db());
        const long long matches =
            reader.Number("SELECT count(*) FROM t WHERE t MATCH 'plaintextmarker'", &rc);
        ASSERT_EQ(reader.Exec("COMMIT"), SQLITE_OK);
        EXPECT_EQ(rows, matches);
        EXPECT_EQ(rows % kBatchRows, 0);
        EXPECT_GE(rows, last);
        last = rows;
        midway += rows > kBatchRows && rows < 61 * kBatchRows ? 1 : 0;
        writer->waitForFinished(5);
    }
    ASSERT_EQ(writer->state(), QProcess::NotRunning);
    EXPECT_EQ(writer->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(writer->exitCode(), 0);
    EXPECT_GT(midway, 0);
    EXPECT_EQ(reader.Number("SELECT count(*) FROM t"), 61 * kBatchRows);
}
