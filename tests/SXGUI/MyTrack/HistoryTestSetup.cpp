// Shared set-up of the history tests; see the header.
#include "HistoryTestSetup.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>

#include "TestLanguagePack.h"
#include "core/AppPath.h"
#include "filetypes/Language.h"

namespace sxtest {

namespace {

// Gives the tests their own way into the history file, through plain SQLite calls that bypass the
// controller. Each helper that touches rows opens a connection for the length of the call, so
// nothing stays open between a test's steps. The writers create the table first and can therefore
// run before any controller exists. The other helpers supply the language texts, the file path,
// its clean-up and epoch times.
constexpr char kCreate[] =
    "CREATE TABLE IF NOT EXISTS history (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "SEARCHWORDS TEXT NOT NULL, TIME INTEGER NOT NULL, NAME TEXT NOT NULL, PATH TEXT NOT NULL)";

// Closes the connection on every way out of a helper. Statements must be finalized before that, as
// sqlite3_close refuses while one is still open.
struct Db {
    sqlite3* handle = nullptr;
    Db() { sqlite3_open(HistoryDbPath().toUtf8().constData(), &handle); }
    ~Db() { sqlite3_close(handle); }
};

void Bind(sqlite3_stmt* stmt, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes. utf8 dies when this function returns, before
    // the statement is stepped.
    sqlite3_bind_text(stmt, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT);
}

bool InsertRow(sqlite3* db, const QString& words, qint64 time, const QString& name,
               const QString& folder) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO history (SEARCHWORDS, TIME, NAME, PATH) VALUES (?,?,?,?)",
                       -1, &stmt, nullptr);
    Bind(stmt, 1, words);
    sqlite3_bind_int64(stmt, 2, time);
    Bind(stmt, 3, name);
    Bind(stmt, 4, folder);
    // An INSERT returns no rows, so success is SQLITE_DONE. If the prepare failed, stmt is null,
    // the step reports misuse and the result is false.
    const bool done = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    return done;
}

}  // namespace

void UseHistoryLanguage() {
    // Static, so the folder with the language files lasts until the process ends.
    static QTemporaryDir folder;
    static const bool written = WriteTestLanguagePack(folder.path());
    if (written && CLanguage::Instance() == nullptr) {
        CLanguage::CreateInstance(nullptr, QStringLiteral("English"), folder.path());
    }
}

QString HistoryDbPath() {
    return GetPrivatePath(QStringLiteral("history.db"));
}

void RemoveHistoryFiles() {
    QDir folder(GetPrivatePath());
    for (const QString& name : folder.entryList({QStringLiteral("history.db*")}, QDir::Files)) {
        QFile::remove(folder.filePath(name));
    }
}

int WriteHistoryRow(const QString& words, qint64 time, const QString& name, const QString& folder) {
    Db db;
    sqlite3_exec(db.handle, kCreate, nullptr, nullptr, nullptr);
    if (!InsertRow(db.handle, words, time, name, folder)) {
        return -1;
    }
    return static_cast<int>(sqlite3_last_insert_rowid(db.handle));
}

void WriteHistoryRows(int count, qint64 time, const QString& prefix, const QString& folder) {
    Db db;
    sqlite3_exec(db.handle, kCreate, nullptr, nullptr, nullptr);
    // Without the transaction each INSERT would commit by itself, which is slow for large counts.
    sqlite3_exec(db.handle, "BEGIN", nullptr, nullptr, nullptr);
    for (int k = 0; k < count; ++k) {
        InsertRow(db.handle, QStringLiteral("words"), time + k,
                  prefix + QString::number(k) + QStringLiteral(".txt"), folder);
    }
    sqlite3_exec(db.handle, "COMMIT", nullptr, nullptr, nullptr);
}

qint64 LocalTime(int year, int month, int day, int hour, int minute, int second) {
    tzset();
    std::tm local = {};
    // std::tm counts years from 1900 and months from 0: March 2026 becomes 126 and 2.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Lets mktime work out whether daylight-saving time applies. With 0, a summer time would come
    // out an hour off.
    local.tm_isdst = -1;
    return static_cast<qint64>(std::mktime(&local));
}

bool ExecHistoryDb(const QString& sql) {
    Db db;
    return sqlite3_exec(db.handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr) ==
           SQLITE_OK;
}

QString QueryHistoryDb(const QString& sql) {
    Db db;
    sqlite3_stmt* stmt = nullptr;
    QString value;
    // One step is enough to run a statement without rows, such as ALTER TABLE. It ends in
    // SQLITE_DONE and the result stays a null string.
    if (sqlite3_prepare_v2(db.handle, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    return value;
}

}  // namespace sxtest
