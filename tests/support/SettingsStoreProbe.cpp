// Direct reads and writes of the settings store file for the tests.
#include "SettingsStoreProbe.h"

#include <QFile>

#include "core/AppPath.h"
#include "settings/SettingNames.h"

namespace sxtest {

// Reaches the store file through a new connection for each call, with values passed apart from the
// SQL text. StoreWriteLock instead keeps its connection, and the transaction on it, from
// constructor to destructor.
QString StorePath() {
    return GetConfigPath(kSettingsFileName);
}

void Exec(const QString& sql, const QVariantList& values) {
    CppSQLite3DB db;
    db.Open(QFile::encodeName(StorePath()).constData(), false);
    db.ExecSql(sql, values);
}

int Count(const QString& sql, const QVariantList& values) {
    CppSQLite3DB db;
    db.Open(QFile::encodeName(StorePath()).constData(), true);
    return db.Query(sql, values).IntValue(0);
}

QString FileValue(const QString& name) {
    CppSQLite3DB db;
    db.Open(QFile::encodeName(StorePath()).constData(), true);
    auto query = db.Query("SELECT value FROM Settings WHERE name = ?", {name});
    // A missing row is told apart from a stored empty value.
    return query.IsDone() ? QString("<missing>") : QString::fromUtf8(query.TextValue(0));
}

StoreWriteLock::StoreWriteLock() {
    m_db.Open(QFile::encodeName(StorePath()).constData(), false);
    // IMMEDIATE takes the write lock at once; a plain BEGIN would put it off until the first
    // write.
    m_db.ExecSql("BEGIN IMMEDIATE");
}

StoreWriteLock::~StoreWriteLock() {
    m_db.ExecSql("ROLLBACK");
}

}  // namespace sxtest
