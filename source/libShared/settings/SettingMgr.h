// The settings and file-type store of one program: one SQLite file in the data
// root's configuration folder, shared by the search program, the index service
// and the OCR helper. The construction checks, upgrades or creates the file and
// loads the file types and the extension support flags into memory; reads are
// served from memory (file types) or from a long-lived read-only connection
// (settings); every write opens, uses and closes a read-write connection of its
// own, so the long-lived one never holds a write lock.
//
// Threads: any thread. m_mutex (not recursive) guards the connection and every
// table in memory; each public method holds it for its whole run and calls no
// other public method. Writers are called under the cross-process settings lock,
// which the free functions of SettingAccess.h take before m_mutex.
//
// Format (tables of the store; the file-type tables are described in
// FileTypeTable.h):
//   Settings(name TEXT PRIMARY KEY NOT NULL, value TEXT): one row per setting,
//     numbers as decimal text; the row "StoreVer" holds the store version.
//   FileType(ext, stat, total, rule) and ExtSupportStat(id, ext, stat).
// Layouts of older stores: below 1100 the file-type table had no "rule" column
// and there was no ExtSupportStat; below 1900 setting names were not unique.
//
// The constructor on an explicit file only opens and reads what is there. With
// the ordinary one, the store is created anew when the file is missing, damaged
// (SQLITE_CORRUPT, SQLITE_NOTADB), not a settings store (it lacks the settings
// or the file-type table), or when its version check or upgrade fails on the
// file's content (a schema error, for one): an old store left unupgraded would
// have no usable file types for ever. The old file is kept as "<file>.bak". A
// busy, locked or unreadable store (busy, I/O, open, permission, full-disk and
// memory errors) is left alone (the tables in memory stay as loaded), and a
// store of a newer version is neither upgraded nor written.
//
// Index rules survive damage: after each write of the file-type table the store
// replaces its last good copy (CRulesCopy, "<file>.rules"), and a re-created store
// gets the file types that can still be read from the damaged file or that copy
// (FileTypeSalvage.h); only a first start gets the default types. When a store
// that existed yields no file type at all, the new one gets the default types
// for the user to edit but is marked (the setting IndexRulesLost), and until a
// rule is set again AreIndexRulesMissing is true, as it is while no load of the
// file succeeded: the index service then indexes nothing new and removes nothing.
//
// Environment (read once, a test seam): SX_SETTINGS_BUSY_MS, when above 0,
// replaces the 60 s that a statement waits for another program's lock (from the
// end of the connection's set-up on).
#pragma once

#include <QHash>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>

#include "settings/CppSQLite3DB.h"

class CSettingMgr {
public:
    // Checks, upgrades or creates the store file (the process-wide path, see
    // SetFilePath), then opens it and loads it. Failures are logged; the store
    // then serves what it could load.
    CSettingMgr();
    // Opens an existing store file read-only and loads it, making it the
    // process-wide path too; never checks, creates or repairs the file, so a
    // missing or unreadable one leaves the store empty. For reading a setting
    // before the process-wide store exists.
    explicit CSettingMgr(const QString& file);
    ~CSettingMgr();
    CSettingMgr(const CSettingMgr&) = delete;
    CSettingMgr& operator=(const CSettingMgr&) = delete;

    // The settings file of every store of this process; set by InitSettings.
    static void SetFilePath(const QString& path);
    static QString FilePath();

    // Reads all tables again; on failure the tables in memory stay as they were.
    bool Reload();
    // The stored text of a setting, read from the file; false (value untouched)
    // when there is no such row or the read fails.
    bool GetValue(const QString& name, QString& value);
    // Stores a setting (update or insert); false on a database error or when the
    // store is of a newer version, the value in memory then unchanged.
    bool SetValue(const QString& name, const QString& value);

    // Adds the extensions to out: all of them in table order, or (all false) those
    // not in state 5 in ascending order; prepend puts each at the front instead.
    void GetFileTypeList(QStringList& out, bool prepend, bool all);
    // State, total and rule text of a type; 0, 0 and empty when unknown.
    int GetFileTypeStat(const QString& ext);
    int GetFileTypeTotal(const QString& ext);
    QString GetFileTypeRule(const QString& ext);
    // Write the column of the type's row (no row is added) and the value in
    // memory; false (memory unchanged) on a database error.
    bool SetFileTypeStat(const QString& ext, int stat);
    bool SetFileTypeTotal(const QString& ext, int total);
    bool SetFileTypeRule(const QString& ext, const QString& rule);
    // The end of a count in one transaction: each of types gets stat, and the total
    // that totals holds for it, if any; false (memory unchanged) on a database error.
    bool SetFileTypesCounted(const QStringList& types, const QHash<QString, int>& totals, int stat);

    // Sum of the counted totals of every file type as last loaded (excluded types
    // included); 0 when nothing was counted.
    int GetTotalFileCount();
    // Adds a row for a new extension (stat 1, total 0, empty rule: the table's
    // defaults) and reloads the store. An extension already listed (exact case)
    // is left alone and gives true; false on an empty extension, a database error
    // or a failed reload (logged).
    bool AddFileType(const QString& ext);
    // Prepares the store for a rebuild of a damaged index, then reloads it: sets
    // the force setting to "2" (not 0: the next sync re-enumerates every drive)
    // and every type's total to 0 (nothing counted yet), in one transaction.
    // False on a database error (nothing changed) or a failed reload (logged).
    bool ReloadSettingsStore();

    // True while the index rules are not known: no load of the file succeeded, or
    // the store was re-created without any readable rule and no rule was set since.
    bool AreIndexRulesMissing();

    // Replaces out with the extensions met so far and whether they yield text.
    void GetDiscoveredExtensions(QHash<QString, bool>& out);
    // Records (inserts or overwrites) whether files of ext yield text.
    bool SetDiscoveredExtension(const QString& ext, bool parsable);

private:
    // The outcome of checking the file at start.
    enum class StoreState { Sound, Missing, Damaged, Unusable, Newer };

    StoreState CheckVersion();
    void Upgrade(CppSQLite3DB& db, int version, bool hasVersion);
    void UpgradeBelow1100(CppSQLite3DB& db, int version);
    void UpgradeBelow1900(CppSQLite3DB& db, int version);
    bool Recreate(bool damaged);
    bool MoveAside();
    void KeepRulesCopy();
    void CreateSettingsTable(CppSQLite3DB& db);
    bool OpenDatabase();
    bool Load();
    // Runs statements in one transaction on a read-write connection of its own;
    // logs a failure with what and returns false.
    bool Write(const QString& what, const std::function<void(CppSQLite3DB&)>& statements);
    // Write for the file-type table: a write that sets rules also removes the
    // lost-rules mark; when statements return true the copy is then replaced with
    // the table as it is (unless the rules are still lost).
    bool WriteFileTypes(const QString& what, bool setsRules,
                        const std::function<bool(CppSQLite3DB&)>& statements);
    static bool WriteFileTypeStat(CppSQLite3DB& db, const QString& ext, int stat);

    QMutex m_mutex;
    CppSQLite3DB m_db;
    QStringList m_qslExt;
    QMap<QString, int> m_mapTotal;
    QMap<QString, int> m_mapStat;
    QMap<QString, QString> m_mapRule;
    QMap<QString, QString> m_mapValue;
    QHash<QString, bool> m_hashSupport;
    const QString m_qstrFile;
    bool m_bNewerStore = false;
    bool m_bLoaded = false;  // a load of the file has succeeded
};
