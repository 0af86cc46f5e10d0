// The process-wide settings and file-type store and the functions every program
// reaches it through. InitSettings creates the store once (under the settings
// lock, so that two programs starting together do not both repair the file);
// ReleaseSettings destroys it.
//
// Threads: any thread. Writers and ReloadSettings take the cross-process
// settings lock first, then the store's mutex; readers take only the store's
// mutex. Every function but InitSettings, IsSettingsInited and IsFitDpiEnabled
// needs a store: without one, getters return their empty result and writers
// return false.
//
// Environment (read once): SX_SETTINGS_LOCK_KEY replaces the settings lock's key
// (tests isolate themselves with it).
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Creates the store on the settings file in the configuration folder; a second
// call does nothing.
void InitSettings();
// Destroys the store; InitSettings may create it again.
void ReleaseSettings();
// Whether the store exists.
bool IsSettingsInited();
// Reads all tables again, so that writes of the other programs become visible;
// false (memory unchanged) when the read fails.
bool ReloadSettings();

// The stored text of a setting; false, value untouched, when it has no row.
bool GetSettingValue(const QString& name, QString& value);
// Stores a setting; false on a database error (logged).
bool SetSettingValue(const QString& name, const QString& value);

// Adds extensions to out (not cleared): all (in table order), or those not in
// state 5 in ascending code-unit order; prepend puts each at the front.
void GetFileTypeList(QStringList& out, bool prepend, bool all);
// State, total and rule text of a file type; 0, 0 and empty when unknown.
int GetFileTypeStat(const QString& ext);
int GetFileTypeTotal(const QString& ext);
QString GetFileTypeRule(const QString& ext);
// Write a column of the type's row (no row is added) and the value in memory,
// which then holds it until the next reload; false on a database error (logged),
// memory unchanged.
bool SetFileTypeStat(const QString& ext, int stat);
bool SetFileTypeTotal(const QString& ext, int total);
bool SetFileTypeRule(const QString& ext, const QString& rule);
// The end of a count, written in one transaction: each of types gets stat and the
// total that totals holds for it, if any; false on a database error (logged).
bool SetFileTypesCounted(const QStringList& types, const QHash<QString, int>& totals, int stat);

// True while the index rules are not known (no store, no successful load, or a
// store re-created without any readable rule and no rule set since): the index
// service then indexes nothing new and removes nothing.
bool AreIndexRulesMissing();

// The search program's additions (see CSettingMgr for each): the sum of the
// counted totals; adding a file type; preparing the store for an index rebuild.
int GetTotalFileCount();
bool AddFileType(const QString& ext);
bool ReloadSettingsStore();

// Whether the fit-DPI setting asks for high-DPI scaling: its value read as an
// unsigned decimal number is not 0 ("1" when the setting or the file is missing;
// text that is not such a number reads as 0). Reads the settings file through a
// temporary read-only store, so it works before InitSettings and before the
// application object exists; call it before other threads start.
bool IsFitDpiEnabled();

// Replaces out with the extensions met so far and whether they yield text.
void GetDiscoveredExtensions(QHash<QString, bool>& out);
// Records (inserts or overwrites) whether files of ext yield text.
bool SetDiscoveredExtension(const QString& ext, bool parsable);

// The key of the settings lock.
QString SettingsLockKey();
