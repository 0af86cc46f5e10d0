// The file-type tests' store (see FileTypeStore.h).
#include "FileTypeStore.h"

#include <QFile>

#include "TestEnvironment.h"
#include "TestLanguagePack.h"
#include "core/AppPath.h"
#include "filetypes/Language.h"
#include "rules/IndexRule.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

namespace sxtest {

namespace {

QByteArray StoreFile() {
    // Encoded as bytes because Open() takes a C string. Callers use constData() within the same
    // expression, while the temporary is still alive.
    return QFile::encodeName(GetConfigPath(kSettingsFileName));
}

bool UsePack() {
    // The language object is process-wide, so the first test installs the pack and later ones keep
    // it.
    if (CLanguage::Instance() != nullptr) {
        return true;
    }
    const QString folder = MakeTempDir(QStringLiteral("language"));
    return WriteTestLanguagePack(folder) &&
           CLanguage::CreateInstance(nullptr, QStringLiteral("English"), folder);
}

}  // namespace

bool SetUpFileTypeStore() {
    // Read once by the store: a locked store fails its writes after 100 ms.
    qputenv("SX_SETTINGS_BUSY_MS", "100");
    InitSettings();
    return UsePack() && IsSettingsInited();
}

QString RuleText(int type, const QStringList& paths) {
    CIndexRule rule;
    rule.Set(type, paths);
    return rule.ToXml();
}

void StoreFileTypes(const QList<StoredType>& types, const QList<QPair<QString, bool>>& discovered) {
    CppSQLite3DB db;
    db.Open(StoreFile().constData(), false);
    // Both tables are emptied first, so a test sees exactly the rows it passes.
    db.ExecSql("DELETE FROM FileType");
    db.ExecSql("DELETE FROM ExtSupportStat");
    CIndexRule fallback;
    fallback.SetDefault(IndexRuleExclude);
    for (const StoredType& type : types) {
        // An empty rule is replaced by the default one, so a row with an empty rule text cannot be
        // made here.
        db.ExecSql(
            "INSERT INTO FileType(ext, stat, total, rule) VALUES(?, ?, ?, ?)",
            {type.ext, type.state, type.total, type.rule.isEmpty() ? fallback.ToXml() : type.rule});
    }
    for (const auto& [ext, parsable] : discovered) {
        db.ExecSql("INSERT INTO ExtSupportStat(ext, stat) VALUES(?, ?)", {ext, parsable ? 1 : 0});
    }
    db.Close();
    // The rows were written over a separate connection, so the running store has to read them
    // again.
    ReloadSettings();
}

FileRow ReadFileRow(const QString& ext) {
    CppSQLite3DB db;
    db.Open(StoreFile().constData(), true);
    auto query = db.Query("SELECT stat, rule FROM FileType WHERE ext = ?", {ext});
    if (query.IsDone()) {
        // No such row: exists is false and the state 0.
        return {};
    }
    return {true, query.IntValue(0), QString::fromUtf8(query.TextValue(1, ""))};
}

QByteArray Binary(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        // 37 and 256 share no factor, so any 256 bytes in a row contain every value once, zero
        // included: 11, 48, 85 and so on.
        bytes[i] = char((i * 37 + 11) % 256);
    }
    return bytes;
}

StoreLock::StoreLock() {
    m_db.Open(StoreFile().constData(), false);
    // Takes the write lock at once, although nothing is ever written.
    m_db.ExecSql("BEGIN IMMEDIATE");
}

StoreLock::~StoreLock() {
    m_db.ExecSql("ROLLBACK");
}

}  // namespace sxtest
