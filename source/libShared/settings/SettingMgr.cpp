// The settings and file-type store; see the header for the contract and the
// table layouts. Any thread; every method runs under m_mutex.
#include "settings/SettingMgr.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QMutexLocker>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <iterator>
#include <mutex>

#include "core/AppPath.h"
#include "log/Logger.h"
#include "rules/IndexRule.h"
#include "settings/CppSQLite3Exception.h"
#include "settings/FileTypeSalvage.h"
#include "settings/FileTypeTable.h"
#include "settings/RulesCopy.h"
#include "settings/SettingNames.h"

namespace {

constexpr char kSettingsTable[] = "Settings";
constexpr char kSupportTable[] = "ExtSupportStat";
// The state that leaves a file type out of indexing.
constexpr int kStatExcluded = 5;
// The force setting's value before an index rebuild: not 0, so the index
// service's next sync re-enumerates every drive.
constexpr int kForceRescanBeforeRebuild = 2;
// UpgradeBelow1100 adds the ten newest of the default settings when missing.
constexpr int kUpgradeSettingsFirst = 5;
static_assert(std::size(kDefaultSettings) == kUpgradeSettingsFirst + 10);

// Statements on the file-type table: %1 is its name.
QString FileTypeSql(const char* statement) {
    return QString(statement).arg(kFileTypeTable);
}

// Test seam: SX_SETTINGS_BUSY_MS, read once, shortens the 60 s busy wait.
int BusyTimeoutOverride() {
    static const int ms = qEnvironmentVariableIntValue("SX_SETTINGS_BUSY_MS");
    return ms;
}

void OpenConnection(CppSQLite3DB& db, const QString& file, bool readOnly) {
    db.Open(QFile::encodeName(file).constData(), readOnly);
    if (BusyTimeoutOverride() > 0) {
        db.ExecSql(QString("PRAGMA busy_timeout = %1").arg(BusyTimeoutOverride()));
    }
}

// Errors of the moment or of the surroundings (another program's lock, the
// disk, the folder's permissions, memory): the file may be sound, so it is left
// alone. Every other error (damage, a schema the statements do not fit) means
// the file can never be checked or upgraded, and it is created anew.
bool IsPassingCode(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_FULL:
        case SQLITE_PERM:
        case SQLITE_NOMEM:
        case SQLITE_INTERRUPT:
        case SQLITE_NOLFS:
        case SQLITE_AUTH:
            return true;
        default:
            return false;
    }
}

bool TableExists(CppSQLite3DB& db, const QString& table) {
    auto query = db.Query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
    return !query.IsDone();
}

// Every layout of the store has had these two tables.
bool HasStoreTables(CppSQLite3DB& db) {
    return TableExists(db, kSettingsTable) && TableExists(db, kFileTypeTable);
}

// The stored version; hasVersion tells whether the row exists.
int ReadVersion(CppSQLite3DB& db, bool& hasVersion) {
    auto query = db.Query("SELECT value FROM Settings WHERE name = ?", {kSettingStoreVersion});
    hasVersion = !query.IsDone();
    return hasVersion ? QString::fromUtf8(query.TextValue(0)).trimmed().toInt() : 0;
}

void InsertSetting(CppSQLite3DB& db, const QString& name, const QString& value) {
    db.ExecSql("INSERT INTO Settings(name, value) VALUES(?, ?)", {name, value});
}

// Adds the default settings [first, last) that have no row, each with its default.
void AddMissingSettings(CppSQLite3DB& db, int first, int last) {
    for (int i = kUpgradeSettingsFirst + first; i < kUpgradeSettingsFirst + last; ++i) {
        const SettingDefault& row = kDefaultSettings[i];
        if (db.Query("SELECT 1 FROM Settings WHERE name = ?", {row.name}).IsDone()) {
            InsertSetting(db, row.name, row.value);
        }
    }
}

// Stores with no "rule" column (in any letter case) get it, every row the text
// of a rule that indexes every path.
void AddRuleColumn(CppSQLite3DB& db) {
    for (auto q = db.Query(FileTypeSql("PRAGMA table_info(%1)")); !q.IsDone(); q.Step()) {
        if (QString::fromUtf8(q.TextValue("name")).compare("rule", Qt::CaseInsensitive) == 0) {
            return;
        }
    }
    db.ExecSql(FileTypeSql("ALTER TABLE %1 ADD COLUMN rule TEXT DEFAULT ''"));
    CIndexRule everyPath;
    db.ExecSql(FileTypeSql("UPDATE %1 SET rule = ?"), {everyPath.ToXml()});
}

// Each type in an attempt of its own; a type that exists stays as it is.
void AddUpgradeFileTypes(CppSQLite3DB& db) {
    CIndexRule rule;
    rule.SetDefault(IndexRuleExclude);
    const QString ruleText = rule.ToXml();
    for (const char* ext : {".wps", ".et", ".dps", ".one"}) {
        try {
            db.ExecSql(FileTypeSql("INSERT INTO %1(ext, rule) SELECT ?1, ?2 "
                                   "WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE ext = ?1)"),
                       {ext, ruleText});
        } catch (const CppSQLite3Exception& e) {
            SX_LOG(QString("File type %1 not added to the settings store: %2")
                       .arg(ext, e.ErrorMessage()));
        }
    }
}

// What Load reads, swapped into the store only when every table was read.
struct Tables {
    QStringList qslExt;
    QMap<QString, int> mapTotal;
    QMap<QString, int> mapStat;
    QMap<QString, QString> mapRule;
    QMap<QString, QString> mapValue;
    QHash<QString, bool> hashSupport;
};

void ReadTables(CppSQLite3DB& db, Tables& tables) {
    for (const SFileTypeRow& row : ReadFileTypeRows(db)) {
        tables.qslExt.append(row.ext);
        tables.mapStat.insert(row.ext, row.stat);
        tables.mapTotal.insert(row.ext, row.total);
        tables.mapRule.insert(row.ext, row.rule);
    }
    for (auto q = db.Query("SELECT name, value FROM Settings"); !q.IsDone(); q.Step()) {
        tables.mapValue.insert(QString::fromUtf8(q.TextValue(0)),
                               QString::fromUtf8(q.TextValue(1, "")));
    }
    for (auto q = db.Query("SELECT id, ext, stat FROM ExtSupportStat"); !q.IsDone(); q.Step()) {
        tables.hashSupport.insert(QString::fromUtf8(q.TextValue(1)), q.IntValue(2, 0) != 0);
    }
}

// Renames path to target when it exists; false only when it exists and stays.
bool RenameIfPresent(const QString& path, const QString& target) {
    const QByteArray from = QFile::encodeName(path);
    return std::rename(from.constData(), QFile::encodeName(target).constData()) == 0 ||
           errno == ENOENT;
}

// Whether the store on db is marked as having lost its index rules.
bool IsMarkedRulesLost(CppSQLite3DB& db) {
    return !db.Query("SELECT 1 FROM Settings WHERE name = ? AND value = '1'",
                     {kSettingIndexRulesLost})
                .IsDone();
}

void LogRecreated(const QString& file, const SSalvagedTypes& kept, bool lost) {
    if (lost) {
        SX_LOG(QString("No index rule could be read from the damaged settings store %1 or its "
                       "copy: nothing new is indexed and no index entry is removed until the "
                       "index rules are set again.")
                   .arg(file));
    } else if (!kept.rows.isEmpty()) {
        SX_LOG(QString("Settings store %1 keeps %2 file types with their index rules from the "
                       "old store and %3 from its last good copy.")
                   .arg(file)
                   .arg(kept.fromStore)
                   .arg(kept.fromCopy));
    }
}

bool RemoveIfPresent(const QString& path) {
    return std::remove(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

std::mutex& FilePathMutex() {
    static std::mutex mutex;
    return mutex;
}

QString& FilePathSlot() {
    static QString path;
    return path;
}

}  // namespace

CSettingMgr::CSettingMgr() : m_qstrFile(FilePath()) {
    QMutexLocker locker(&m_mutex);
    const StoreState state = QFileInfo::exists(m_qstrFile) ? CheckVersion() : StoreState::Missing;
    if (state == StoreState::Missing || state == StoreState::Damaged) {
        Recreate(state == StoreState::Damaged);
    }
    m_bNewerStore = state == StoreState::Newer;
    if (OpenDatabase() && Load() && state == StoreState::Sound) {
        KeepRulesCopy();
    }
}

CSettingMgr::CSettingMgr(const QString& file) : m_qstrFile(file) {
    SetFilePath(file);
    QMutexLocker locker(&m_mutex);
    if (OpenDatabase()) {
        Load();
    }
}

CSettingMgr::~CSettingMgr() = default;

void CSettingMgr::SetFilePath(const QString& path) {
    std::lock_guard<std::mutex> lock(FilePathMutex());
    FilePathSlot() = path;
}

QString CSettingMgr::FilePath() {
    std::lock_guard<std::mutex> lock(FilePathMutex());
    return FilePathSlot();
}

// Reads the version on a read-write connection and upgrades the store to ours.
// Damage, a file that is not a settings store or an upgrade that fails on the
// file's own content asks for a new store; a busy or unreadable one is left as
// it is (the failed upgrade rolls back when the connection closes).
CSettingMgr::StoreState CSettingMgr::CheckVersion() {
    try {
        CppSQLite3DB db;
        OpenConnection(db, m_qstrFile, false);
        if (!HasStoreTables(db)) {
            SX_LOG(QString("%1 is not a settings store.").arg(m_qstrFile));
            return StoreState::Damaged;
        }
        bool hasVersion = false;
        const int version = ReadVersion(db, hasVersion);
        if (version > kSettingsStoreVersion) {
            SX_LOG(QString("Settings store %1 has version %2, newer than %3: left unchanged.")
                       .arg(m_qstrFile)
                       .arg(version)
                       .arg(kSettingsStoreVersion));
            return StoreState::Newer;
        }
        if (!hasVersion || version != kSettingsStoreVersion) {
            db.ExecSql("BEGIN IMMEDIATE");
            Upgrade(db, version, hasVersion);
            db.ExecSql("COMMIT");
        }
        // A damaged page of a table the version check does not touch shows here,
        // before the load would find the tables unreadable.
        Tables tables;
        ReadTables(db, tables);
        return StoreState::Sound;
    } catch (const CppSQLite3Exception& e) {
        SX_LOG(QString("Settings store %1 failed its check: %2").arg(m_qstrFile, e.ErrorMessage()));
        return IsPassingCode(e.ErrorCode()) ? StoreState::Unusable : StoreState::Damaged;
    }
}

// Inside the caller's transaction: the upgrades (only when the version row
// exists), then the version row.
void CSettingMgr::Upgrade(CppSQLite3DB& db, int version, bool hasVersion) {
    const QString current = QString::number(kSettingsStoreVersion);
    if (!hasVersion) {
        InsertSetting(db, kSettingStoreVersion, current);
        return;
    }
    UpgradeBelow1100(db, version);
    UpgradeBelow1900(db, version);
    db.ExecSql("UPDATE Settings SET value = ? WHERE name = ?", {current, kSettingStoreVersion});
    SX_LOG(QString("Settings store upgraded from version %1 to %2.").arg(version).arg(current));
}

void CSettingMgr::UpgradeBelow1100(CppSQLite3DB& db, int version) {
    if (version >= 1100) {
        return;
    }
    AddRuleColumn(db);
    AddMissingSettings(db, 0, 3);
    AddUpgradeFileTypes(db);
    AddMissingSettings(db, 3, 6);
    db.ExecSql(FileTypeSql("UPDATE %1 SET total = 0 WHERE total IS NULL"));
    AddMissingSettings(db, 6, 10);
    if (!TableExists(db, kSupportTable)) {
        CreateExtSupportStat(db);
    }
}

// From 1900 on every setting name has one row.
void CSettingMgr::UpgradeBelow1900(CppSQLite3DB& db, int version) {
    if (version >= 1900) {
        return;
    }
    db.ExecSql("DELETE FROM Settings WHERE name IS NULL");
    db.ExecSql(
        "DELETE FROM Settings WHERE rowid NOT IN (SELECT MAX(rowid) FROM Settings GROUP BY name)");
    db.ExecSql("CREATE UNIQUE INDEX IF NOT EXISTS SettingsByName ON Settings(name)");
}

// A damaged store gives what can still be read of its file types (or its copy's);
// a missing one its copy's, or the default types on a first start.
bool CSettingMgr::Recreate(bool damaged) {
    const SSalvagedTypes kept = SalvageFileTypes(m_qstrFile, damaged);
    const bool lost = kept.rows.isEmpty() && (damaged || kept.hadCopy);
    if (!MoveAside()) {
        return false;
    }
    try {
        CppSQLite3DB db;
        OpenConnection(db, m_qstrFile, false);
        db.ExecSql("BEGIN IMMEDIATE");
        if (kept.rows.isEmpty()) {
            CreateFileTypeTable(db);
        } else {
            CreateFileTypeTable(db, kept.rows);
        }
        CreateSettingsTable(db);
        if (lost) {
            InsertSetting(db, kSettingIndexRulesLost, "1");
        }
        CreateExtSupportStat(db);
        db.ExecSql("COMMIT");
        const QList<SFileTypeRow> rows = ReadFileTypeRows(db);
        db.Close();
        LogRecreated(m_qstrFile, kept, lost);
        if (!lost) {
            CRulesCopy::Write(m_qstrFile, rows);
        }
        return true;
    } catch (const CppSQLite3Exception& e) {
        SX_LOG(QString("Settings store %1 not created: %2").arg(m_qstrFile, e.ErrorMessage()));
        return false;
    }
}

// Keeps a damaged or foreign file as "<file>.bak" (replacing an older backup)
// with its journal and write-ahead log; what a missing file left behind is
// removed. Either way nothing old can be replayed into the new store.
bool CSettingMgr::MoveAside() {
    const QFileInfo file(m_qstrFile);
    const bool present = file.exists() || file.isSymLink();
    const QString backup = m_qstrFile + ".bak";
    bool moved = true;
    for (const char* companion : {"", "-journal", "-wal", "-shm"}) {
        const QString target = backup + companion;
        if (present) {
            QFile::remove(target);
        }
        const bool keep = present && companion != QLatin1String("-shm");
        moved = moved && (keep ? RenameIfPresent(m_qstrFile + companion, target)
                               : RemoveIfPresent(m_qstrFile + companion));
    }
    if (!moved) {
        SX_LOG(QString("Settings store %1 could not be moved aside.").arg(m_qstrFile));
        return false;
    }
    if (present) {
        SX_LOG(QString("Settings store %1 is created anew; the old file is %2.")
                   .arg(m_qstrFile, backup));
    }
    return true;
}

// The settings table with the version, the index folder and the default rows.
void CSettingMgr::CreateSettingsTable(CppSQLite3DB& db) {
    db.ExecSql("CREATE TABLE Settings(name TEXT PRIMARY KEY NOT NULL, value TEXT)");
    InsertSetting(db, kSettingStoreVersion, QString::number(kSettingsStoreVersion));
    InsertSetting(db, kSettingIndexDir, GetAppDataSubPath("data"));
    for (const SettingDefault& row : kDefaultSettings) {
        InsertSetting(db, row.name, row.value);
    }
}

bool CSettingMgr::OpenDatabase() {
    if (!QFileInfo::exists(m_qstrFile)) {
        return false;
    }
    try {
        OpenConnection(m_db, m_qstrFile, true);
        return true;
    } catch (const CppSQLite3Exception& e) {
        SX_LOG(QString("Settings store %1 not opened: %2").arg(m_qstrFile, e.ErrorMessage()));
        return false;
    }
}

// A sound store without a readable copy (one made before copies were kept, or
// whose copy was damaged) gets one now. m_mutex held by the caller.
void CSettingMgr::KeepRulesCopy() {
    QList<SFileTypeRow> rows;
    if (m_mapValue.value(kSettingIndexRulesLost) == "1" || CRulesCopy::Read(m_qstrFile, rows)) {
        return;
    }
    for (const QString& ext : qAsConst(m_qslExt)) {
        rows.append({ext, m_mapStat.value(ext), m_mapTotal.value(ext), m_mapRule.value(ext)});
    }
    if (!rows.isEmpty()) {
        CRulesCopy::Write(m_qstrFile, rows);
    }
}

// m_mutex held by the caller.
bool CSettingMgr::Load() {
    try {
        Tables tables;
        ReadTables(m_db, tables);
        m_qslExt.swap(tables.qslExt);
        m_mapTotal.swap(tables.mapTotal);
        m_mapStat.swap(tables.mapStat);
        m_mapRule.swap(tables.mapRule);
        m_mapValue.swap(tables.mapValue);
        m_hashSupport.swap(tables.hashSupport);
        m_bLoaded = true;
        return true;
    } catch (const CppSQLite3Exception& e) {
        SX_LOG(QString("Settings store %1 not loaded: %2").arg(m_qstrFile, e.ErrorMessage()));
        return false;
    }
}

bool CSettingMgr::Write(const QString& what, const std::function<void(CppSQLite3DB&)>& statements) {
    if (m_bNewerStore) {
        SX_LOG(QString("%1 not stored: the settings store belongs to a newer version.").arg(what));
        return false;
    }
    try {
        CppSQLite3DB db;
        OpenConnection(db, m_qstrFile, false);
        db.ExecSql("BEGIN IMMEDIATE");
        statements(db);
        db.ExecSql("COMMIT");
        db.Close();
        return true;
    } catch (const CppSQLite3Exception& e) {
        SX_LOG(QString("%1 not stored: %2").arg(what, e.ErrorMessage()));
        return false;
    }
}

bool CSettingMgr::WriteFileTypes(const QString& what, bool setsRules,
                                 const std::function<bool(CppSQLite3DB&)>& statements) {
    QList<SFileTypeRow> rows;
    bool copy = false;
    const bool stored = Write(what, [&](CppSQLite3DB& db) {
        copy = statements(db);
        if (setsRules) {
            db.ExecSql("DELETE FROM Settings WHERE name = ?", {kSettingIndexRulesLost});
        }
        copy = copy && !IsMarkedRulesLost(db);
        if (copy) {
            rows = ReadFileTypeRows(db);
        }
    });
    if (!stored) {
        return false;
    }
    if (setsRules && m_mapValue.remove(kSettingIndexRulesLost) > 0) {
        SX_LOG(QString("The index rules are set again in %1.").arg(m_qstrFile));
    }
    if (copy) {
        CRulesCopy::Write(m_qstrFile, rows);
    }
    return true;
}

bool CSettingMgr::Reload() {
    QMutexLocker locker(&m_mutex);
    return Load();
}

bool CSettingMgr::GetValue(const QString& name, QString& value) {
    QMutexLocker locker(&m_mutex);
    if (!m_db.IsOpen()) {
        return false;  // the construction has logged why
    }
    try {
        auto query = m_db.Query("SELECT value FROM Settings WHERE name = ?", {name});
        if (query.IsDone()) {
            return false;
        }
        value = QString::fromUtf8(query.TextValue(0, ""));
        return true;
    } catch (const CppSQLite3Exception& e) {
        SX_LOG(QString("Setting %1 not read: %2").arg(name, e.ErrorMessage()));
        return false;
    }
}

bool CSettingMgr::SetValue(const QString& name, const QString& value) {
    QMutexLocker locker(&m_mutex);
    // Update or insert in one transaction, so that a name another program has
    // inserted meanwhile gets no second row.
    const bool stored = Write(QString("Setting %1").arg(name), [&](CppSQLite3DB& db) {
        if (db.ExecSql("UPDATE Settings SET value = ? WHERE name = ?", {value, name}) == 0) {
            InsertSetting(db, name, value);
        }
    });
    if (stored) {
        m_mapValue.insert(name, value);
    }
    return stored;
}

void CSettingMgr::GetFileTypeList(QStringList& out, bool prepend, bool all) {
    QMutexLocker locker(&m_mutex);
    QStringList added;
    if (all) {
        added = m_qslExt;
    } else {
        for (auto it = m_mapStat.cbegin(); it != m_mapStat.cend(); ++it) {
            if (it.value() != kStatExcluded) {
                added.append(it.key());
            }
        }
    }
    for (const QString& ext : added) {
        if (prepend) {
            out.prepend(ext);
        } else {
            out.append(ext);
        }
    }
}

int CSettingMgr::GetFileTypeStat(const QString& ext) {
    QMutexLocker locker(&m_mutex);
    return m_mapStat.value(ext, 0);
}

int CSettingMgr::GetFileTypeTotal(const QString& ext) {
    QMutexLocker locker(&m_mutex);
    return m_mapTotal.value(ext, 0);
}

QString CSettingMgr::GetFileTypeRule(const QString& ext) {
    QMutexLocker locker(&m_mutex);
    return m_mapRule.value(ext);
}

bool CSettingMgr::SetFileTypeStat(const QString& ext, int stat) {
    QMutexLocker locker(&m_mutex);
    const bool stored =
        WriteFileTypes(QString("State of file type %1").arg(ext), false,
                       [&](CppSQLite3DB& db) { return WriteFileTypeStat(db, ext, stat); });
    if (stored) {
        m_mapStat.insert(ext, stat);
    }
    return stored;
}

bool CSettingMgr::SetFileTypesCounted(const QStringList& types, const QHash<QString, int>& totals,
                                      int stat) {
    QMutexLocker locker(&m_mutex);
    const bool stored = WriteFileTypes(
        QString("Counts of %1 file types").arg(types.size()), false, [&](CppSQLite3DB& db) {
            bool excludedChanged = false;
            for (const QString& ext : types) {
                const auto total = totals.constFind(ext);
                if (total != totals.constEnd()) {
                    db.ExecSql(FileTypeSql("UPDATE %1 SET total = ? WHERE ext = ?"),
                               {total.value(), ext});
                }
                excludedChanged = WriteFileTypeStat(db, ext, stat) || excludedChanged;
            }
            return excludedChanged;
        });
    if (!stored) {
        return false;
    }
    for (const QString& ext : types) {
        const auto total = totals.constFind(ext);
        if (total != totals.constEnd()) {
            m_mapTotal.insert(ext, total.value());
        }
        m_mapStat.insert(ext, stat);
    }
    return true;
}

// Only leaving a type out of indexing, or taking it back, changes what the rules
// index: the enumerator's "counted" after every count needs no new copy. True when
// the type's row changes between excluded and not.
bool CSettingMgr::WriteFileTypeStat(CppSQLite3DB& db, const QString& ext, int stat) {
    auto before = db.Query(FileTypeSql("SELECT stat FROM %1 WHERE ext = ?"), {ext});
    const bool wasExcluded = !before.IsDone() && before.IntValue(0, 0) == kStatExcluded;
    before.FinishStatement();
    db.ExecSql(FileTypeSql("UPDATE %1 SET stat = ? WHERE ext = ?"), {stat, ext});
    return wasExcluded != (stat == kStatExcluded);
}

bool CSettingMgr::SetFileTypeTotal(const QString& ext, int total) {
    QMutexLocker locker(&m_mutex);
    const bool stored = Write(QString("Total of file type %1").arg(ext), [&](CppSQLite3DB& db) {
        db.ExecSql(FileTypeSql("UPDATE %1 SET total = ? WHERE ext = ?"), {total, ext});
    });
    if (stored) {
        m_mapTotal.insert(ext, total);
    }
    return stored;
}

bool CSettingMgr::SetFileTypeRule(const QString& ext, const QString& rule) {
    QMutexLocker locker(&m_mutex);
    const bool stored =
        WriteFileTypes(QString("Rule of file type %1").arg(ext), true, [&](CppSQLite3DB& db) {
            db.ExecSql(FileTypeSql("UPDATE %1 SET rule = ? WHERE ext = ?"), {rule, ext});
            return true;
        });
    if (stored) {
        m_mapRule.insert(ext, rule);
    }
    return stored;
}

int CSettingMgr::GetTotalFileCount() {
    QMutexLocker locker(&m_mutex);
    qint64 sum = 0;
    for (const int total : qAsConst(m_mapTotal)) {
        sum += total;
    }
    return static_cast<int>(qBound<qint64>(INT_MIN, sum, INT_MAX));
}

bool CSettingMgr::AddFileType(const QString& ext) {
    QMutexLocker locker(&m_mutex);
    if (m_qslExt.contains(ext)) {
        return true;
    }
    if (ext.isEmpty()) {
        SX_LOG("A file type without an extension is not added.");
        return false;
    }
    // Another program may have added the row since the last load.
    const bool stored =
        WriteFileTypes(QString("File type %1").arg(ext), false, [&](CppSQLite3DB& db) {
            db.ExecSql(FileTypeSql("INSERT INTO %1(ext) SELECT ?1 WHERE NOT "
                                   "EXISTS (SELECT 1 FROM %1 WHERE ext = ?1)"),
                       {ext});
            return true;
        });
    return stored && Load();
}

bool CSettingMgr::ReloadSettingsStore() {
    QMutexLocker locker(&m_mutex);
    const QString force = QString(
                              "INSERT INTO Settings(name, value) VALUES('%1', ?) "
                              "ON CONFLICT(name) DO UPDATE SET value = excluded.value")
                              .arg(kSettingForceRescan);
    const bool stored = Write("Reset before an index rebuild", [&](CppSQLite3DB& db) {
        db.ExecSql(force, {QString::number(kForceRescanBeforeRebuild)});
        db.ExecSql(FileTypeSql("UPDATE %1 SET total = 0"));
    });
    return stored && Load();
}

bool CSettingMgr::AreIndexRulesMissing() {
    QMutexLocker locker(&m_mutex);
    return !m_bLoaded || m_mapValue.value(kSettingIndexRulesLost) == "1";
}

void CSettingMgr::GetDiscoveredExtensions(QHash<QString, bool>& out) {
    QMutexLocker locker(&m_mutex);
    out = m_hashSupport;
}

bool CSettingMgr::SetDiscoveredExtension(const QString& ext, bool parsable) {
    QMutexLocker locker(&m_mutex);
    const int flag = parsable ? 1 : 0;
    // Update or insert in one transaction, as for settings.
    const bool stored = Write(QString("Support of extension %1").arg(ext), [&](CppSQLite3DB& db) {
        if (db.ExecSql("UPDATE ExtSupportStat SET stat = ? WHERE ext = ?", {flag, ext}) == 0) {
            db.ExecSql("INSERT INTO ExtSupportStat(ext, stat) VALUES(?, ?)", {ext, flag});
        }
    });
    if (stored) {
        m_hashSupport.insert(ext, parsable);
    }
    return stored;
}
