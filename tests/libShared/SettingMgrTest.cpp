// The settings and file-type store on real SQLite files: a first start, upgrades
// of older layouts, what is and is not re-created (damage or a failing upgrade
// versus a busy, an unopenable or a newer store), settings and file-type reads and writes, writers
// in several processes at once, the lock-file fallback, file modes and the
// value-protection keys.
//
// Older layouts are built in the tests: below 1100 the file-type table had no
// "rule" column and there was no ExtSupportStat; below 1900 setting names could
// repeat.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <algorithm>
#include <functional>
#include <vector>

#include "ChildProcess.h"
#include "SettingsStoreProbe.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "rules/IndexRule.h"
#include "settings/CipherKeys.h"
#include "settings/CppSQLite3DB.h"
#include "settings/CrossProcessLock.h"
#include "settings/FileTypeTable.h"
#include "settings/RulesCopy.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

using namespace sxtest;  // the store probes

namespace {

// Returns the permission bits alone; the mask 07777 strips the file-type bits that stat() puts in
// the same field. A failed stat() gives -1, so a missing file cannot pass a comparison with 0600.
int FileMode(const QString& path) {
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : -1;
}

// Relies on GetSettingValue leaving its argument alone when the name is absent, which is why its
// result can be ignored here. Pass a fallback that the store would not hold, such as "<missing>",
// where a stored empty string must be told from an absent row.
QString SettingOr(const QString& name, const QString& fallback) {
    QString value = fallback;
    GetSettingValue(name, value);
    return value;
}

// With all set, types of stat 5 (excluded) are listed too; without it they are left out. The list
// starts empty, so the result holds nothing but the store's types.
QStringList FileTypes(bool all) {
    QStringList exts;
    GetFileTypeList(exts, false, all);
    return exts;
}

class SettingStoreTest : public ::testing::Test {
protected:
    // The store, its lock and its waits are process-wide.
    void SetUp() override { SX_RUN_IN_OWN_PROCESS(); }
    // Also runs after a failed ASSERT, so a test that stops halfway still releases the store.
    void TearDown() override { ReleaseSettings(); }

    // A program's stop and start.
    static void Restart() {
        // The release has to come first: what the tests read after a restart is meant to come from
        // the file and not from values still held in memory.
        ReleaseSettings();
        InitSettings();
    }
};

}  // namespace

// The checks go from the file itself to the settings, the file types with their rules, and the
// extension support table, so a failure shows which part of the default store was not filled.
TEST_F(SettingStoreTest, FirstStartCreatesTheDefaultStore) {
    ASSERT_FALSE(QFileInfo::exists(StorePath()));
    InitSettings();
    ASSERT_TRUE(IsSettingsInited());

    EXPECT_EQ(FileMode(StorePath()), 0600);  // also when running as root
    EXPECT_EQ(SettingOr(kSettingStoreVersion, ""), "2398");
    EXPECT_EQ(SettingOr(kSettingIndexDir, ""), GetDataDirPath());
    EXPECT_TRUE(QFileInfo(GetDataDirPath()).isDir());
    EXPECT_EQ(SettingOr(kSettingForceRescan, ""), "0");
    // The loop below finds a default that is missing or wrong; this count also finds a row too
    // many. A new default setting changes this number, and the one in the test of failed upgrades.
    EXPECT_EQ(Count("SELECT count(*) FROM Settings"), 17);
    for (const SettingDefault& row : kDefaultSettings) {
        EXPECT_EQ(SettingOr(row.name, "<missing>"), row.value) << row.name;
    }

    // The default types depend on the system language, so the expected list is worked out with the
    // same locale instead of being written down.
    EXPECT_EQ(FileTypes(true), DefaultFileTypes(QLocale::system().language()));
    CIndexRule rule;
    ASSERT_TRUE(rule.FromXml(GetFileTypeRule(".pdf")));
    EXPECT_EQ(rule.GetType(), IndexRuleExclude);
    EXPECT_TRUE(rule.GetPaths().contains("/tmp"));

    QHash<QString, bool> support;
    GetDiscoveredExtensions(support);
    EXPECT_EQ(support.size(), 156);
    // 139 of the 156 extensions are marked supported, which leaves 17 unsupported ones such as
    // ".mp4".
    EXPECT_EQ(std::count(support.cbegin(), support.cend(), true), 139);
    EXPECT_TRUE(support.value(".README"));
    // The default of true makes a missing ".mp4" fail the check; with the usual default of false,
    // an absent entry would look like an unsupported one.
    EXPECT_FALSE(support.value(".mp4", true));

    // Writes keep the file private.
    ASSERT_TRUE(SetSettingValue("Anything", "1"));
    EXPECT_EQ(FileMode(StorePath()), 0600);
}

namespace {

// One older store to build, with what a start should make of it. BuildOldStore reads the fields up
// to supportTable; the last two are expectations for the test.
struct OldLayout {
    const char* label;
    int version;             // 0: no version row
    const char* ruleColumn;  // name of the rule column, or nullptr
    bool uniqueNames;
    bool supportTable;
    // expected
    bool upgraded1100;
    // How many of the 'UserChoice' rows remain after the start: 1 where repeated names are merged
    // or could not occur, 2 where they are left as they are.
    int userChoiceRows;
};

// Writes the file directly through SQLite, without InitSettings, since a normal start would create
// the current layout. The settings must be released and the old file removed before the call,
// because the CREATE TABLE statements fail on tables that exist.
void BuildOldStore(const OldLayout& layout) {
    CppSQLite3DB db;
    db.Open(QFile::encodeName(StorePath()).constData(), false);
    // Becomes part of the column list: "RULE" gives ", RULE TEXT", and nullptr gives nothing, so
    // the table ends after total.
    const QString rule = layout.ruleColumn ? QString(", %1 TEXT").arg(layout.ruleColumn) : "";
    db.ExecSql(QString("CREATE TABLE FileType(ext TEXT NOT NULL UNIQUE, stat INTEGER DEFAULT 1, "
                       "total INTEGER%1)")
                   .arg(rule));
    // The values differ from a new row's defaults (stat 1, total 0), so a type that was re-created
    // instead of kept shows up. The NULL total of '.wps' is there for the upgrade to replace.
    db.ExecSql("INSERT INTO FileType(ext, stat, total) VALUES('.pdf', 3, 7), ('.wps', 4, NULL)");
    if (layout.ruleColumn) {
        db.ExecSql(QString("UPDATE FileType SET %1 = 'kept'").arg(layout.ruleColumn));
    }
    // Without the primary key the table accepts the second 'UserChoice' row inserted below.
    db.ExecSql(layout.uniqueNames ? "CREATE TABLE Settings(name TEXT PRIMARY KEY, value TEXT)"
                                  : "CREATE TABLE Settings(name TEXT, value TEXT)");
    if (layout.version > 0) {
        db.ExecSql("INSERT INTO Settings VALUES('StoreVer', ?)", {layout.version});
    }
    db.ExecSql("INSERT INTO Settings VALUES('UserChoice', 'first')");
    if (!layout.uniqueNames) {
        // Inserted after 'first', so it has the higher row id; the upgrade test expects this later
        // value to survive the merge.
        db.ExecSql("INSERT INTO Settings VALUES('UserChoice', 'second')");
    }
    if (layout.supportTable) {
        db.ExecSql(
            "CREATE TABLE ExtSupportStat(id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "ext TEXT UNIQUE, stat INTEGER DEFAULT 1)");
        // A single row of its own tells a table that was left alone (1 entry) from one filled with
        // the defaults (156 entries).
        db.ExecSql("INSERT INTO ExtSupportStat(ext, stat) VALUES('.abc', 0)");
    }
}

}  // namespace

TEST_F(SettingStoreTest, OlderStoresAreUpgradedKeepingTheUsersChoices) {
    // The versions sit on both sides of each step: 1099 and 1100, 1899 and 1900, and 2397 just
    // below the current 2398. The "RULE" case matters because SQLite compares column names without
    // regard to case, so adding "rule" to that table would fail as a duplicate. A store with no
    // version row is only stamped with the current version: its repeated names stay.
    const OldLayout kLayouts[] = {
        {"1099", 1099, nullptr, false, false, true, 1},
        {"1000 with RULE", 1000, "RULE", false, false, true, 1},
        {"1100", 1100, "rule", false, true, false, 1},
        {"1899", 1899, "rule", false, true, false, 1},
        {"1900", 1900, "rule", true, true, false, 1},
        {"2397", 2397, "rule", true, true, false, 1},
        {"no version row", 0, "rule", false, true, false, 2},
    };
    for (const OldLayout& layout : kLayouts) {
        SCOPED_TRACE(layout.label);
        // The previous layout's store must be closed and its file gone before the next one is
        // built at the same path.
        ReleaseSettings();
        QFile::remove(StorePath());
        BuildOldStore(layout);
        InitSettings();

        EXPECT_EQ(FileValue(kSettingStoreVersion), "2398");
        EXPECT_FALSE(QFileInfo::exists(StorePath() + ".bak"));
        EXPECT_EQ(GetFileTypeStat(".pdf"), 3);
        EXPECT_EQ(GetFileTypeTotal(".pdf"), 7);
        EXPECT_EQ(GetFileTypeStat(".wps"), 4);  // an existing type stays as it was
        EXPECT_EQ(Count("SELECT count(*) FROM Settings WHERE name = 'UserChoice'"),
                  layout.userChoiceRows);
        // Which of two remaining rows is read is left open, so the value is checked just where one
        // is left. With unique names 'first' was the only row; otherwise the later 'second' wins.
        if (layout.userChoiceRows == 1) {
            EXPECT_EQ(SettingOr("UserChoice", ""), layout.uniqueNames ? "first" : "second");
        }

        QHash<QString, bool> support;
        GetDiscoveredExtensions(support);
        // BuildOldStore adds only '.pdf' and '.wps', so '.one' can come only from the step for
        // stores below 1100. The analytics setting and the 156 extensions below mark the same
        // step.
        EXPECT_EQ(FileTypes(true).contains(".one"), layout.upgraded1100);
        EXPECT_EQ(SettingOr(kSettingAnalyticsSecret, "<missing>") != "<missing>",
                  layout.upgraded1100);
        EXPECT_EQ(support.size(), layout.upgraded1100 ? 156 : 1);
        if (layout.ruleColumn) {
            EXPECT_EQ(GetFileTypeRule(".pdf"), "kept");
        } else {
            // A type that had no rule column gets the XML of a default-constructed rule, not an
            // empty string.
            EXPECT_EQ(GetFileTypeRule(".pdf"), CIndexRule().ToXml());
            EXPECT_EQ(Count("SELECT count(*) FROM FileType WHERE total IS NULL"), 0);
        }
        if (layout.upgraded1100) {
            CIndexRule added;
            ASSERT_TRUE(added.FromXml(GetFileTypeRule(".one")));
            EXPECT_EQ(added.GetType(), IndexRuleExclude);
            EXPECT_EQ(SettingOr(kSettingGpuBooster, ""), "0");
        }
    }
}

// Three ways in which a file is not a usable store: bytes that are no database, no bytes at all
// (which SQLite itself opens as an empty database), and a sound database with other tables. In
// each case the old bytes must end up in ".bak".
TEST_F(SettingStoreTest, DamagedOrForeignFilesAreKeptAsideAndReplaced) {
    struct Case {
        const char* label;
        std::function<void()> make;
    };
    const Case kCases[] = {
        {"not a database",
         [] {
             sxtest::WriteFile(StorePath(), QByteArray(3000, 'x'));
             sxtest::WriteFile(StorePath() + "-journal", QByteArray(600, 'j'));
         }},
        {"empty file", [] { sxtest::WriteFile(StorePath(), QByteArray()); }},
        {"someone else's database", [] { Exec("CREATE TABLE Other(a)"); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ReleaseSettings();
        // Clears the whole directory, not just the store: a ".bak" from the previous case could
        // otherwise be mistaken for this one's, and a leftover "-journal" would spoil the last
        // check.
        for (const QString& name : QDir(GetConfigPath()).entryList(QDir::Files)) {
            QFile::remove(GetConfigPath(name));
        }
        c.make();
        // Has to be read between making the file and starting, as the start replaces it.
        const QByteArray original = sxtest::ReadFile(StorePath());
        InitSettings();

        EXPECT_EQ(SettingOr(kSettingStoreVersion, ""), "2398");
        EXPECT_FALSE(FileTypes(true).isEmpty());
        EXPECT_EQ(FileMode(StorePath()), 0600);
        EXPECT_EQ(sxtest::ReadFile(StorePath() + ".bak"), original);
        // SQLite looks for a journal by the database's name, so one left behind by the old file
        // could be applied to the new store.
        EXPECT_FALSE(QFileInfo::exists(StorePath() + "-journal"));
    }
}

namespace {

// Older stores whose own content makes their upgrade fail with a schema error.
struct DamagedOldStore {
    const char* label;
    OldLayout layout;
    // Run in order after BuildOldStore has made the sound layout.
    std::vector<const char*> damage;
    // expected: the file types kept (empty: none could be, so the default types
    // with the rules marked missing)
    QStringList keptTypes;
};

// The first store loses a column, but its types can still be read and are carried over. The second
// has no row ids in Settings, and every rule is the text 'kept' from BuildOldStore, which is not
// rule XML, so its types are not taken over. Its version row is inserted again because it went
// with the dropped table.
const DamagedOldStore kDamagedOldStores[] = {
    {"1099 without a total column",
     {"1099", 1099, nullptr, false, false, true, 1},
     {"ALTER TABLE FileType DROP COLUMN total"},
     {".pdf", ".wps"}},
    {"1899 with settings without row ids and unreadable rules",
     {"1899", 1899, "rule", false, true, false, 1},
     {"DROP TABLE Settings",
      "CREATE TABLE Settings(name TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID",
      "INSERT INTO Settings VALUES('StoreVer', '1899')"},
     {}},
};

// Starts from an empty directory, so a ".bak" found afterwards was made by the start under test.
// The release comes first, since the files are deleted next.
void BuildDamagedOldStore(const DamagedOldStore& store) {
    ReleaseSettings();
    for (const QString& name : QDir(GetConfigPath()).entryList(QDir::Files)) {
        QFile::remove(GetConfigPath(name));
    }
    BuildOldStore(store.layout);
    for (const char* statement : store.damage) {
        Exec(statement);
    }
}

}  // namespace

TEST_F(SettingStoreTest, OlderStoresWhoseUpgradeFailsAreKeptAsideAndReplaced) {
    for (const DamagedOldStore& store : kDamagedOldStores) {
        SCOPED_TRACE(store.label);
        BuildDamagedOldStore(store);
        // Taken after the damage was done, so the ".bak" is compared with the file exactly as the
        // start found it.
        const QByteArray original = sxtest::ReadFile(StorePath());
        InitSettings();

        const bool lost = store.keptTypes.isEmpty();
        EXPECT_EQ(FileValue(kSettingStoreVersion), "2398");
        // When the types are lost the store has one setting more than the 17 defaults, in the same
        // case in which AreIndexRulesMissing() answers true.
        EXPECT_EQ(Count("SELECT count(*) FROM Settings"), lost ? 18 : 17);
        EXPECT_EQ(FileTypes(true),
                  lost ? DefaultFileTypes(QLocale::system().language()) : store.keptTypes);
        EXPECT_EQ(AreIndexRulesMissing(), lost);
        EXPECT_EQ(GetFileTypeTotal(".pdf"), 0);  // the old counts went with the old file
        EXPECT_EQ(sxtest::ReadFile(StorePath() + ".bak"), original);
        EXPECT_EQ(FileMode(StorePath()), 0600);

        // The new store is sound: the next start keeps it and its writes.
        ASSERT_TRUE(SetSettingValue("Mine", "kept"));
        Restart();
        EXPECT_EQ(SettingOr("Mine", ""), "kept");
        // An unchanged ".bak" shows that the second start did not set the file aside again; that
        // would have put the new store in its place.
        EXPECT_EQ(sxtest::ReadFile(StorePath() + ".bak"), original);
    }
}

// The store used here would be replaced if its upgrade ran. While another program holds the write
// lock, the failure says nothing about the content, so the file must stay byte for byte the same
// until a later start.
TEST_F(SettingStoreTest, BusyOlderStoreIsLeftAloneUntilItsUpgradeCanRun) {
    // Shortens the wait for a locked store to 100 ms, so the start gives up while the lock below
    // is still held. It has to be set before InitSettings.
    qputenv("SX_SETTINGS_BUSY_MS", "100");
    const DamagedOldStore& store = kDamagedOldStores[0];
    BuildDamagedOldStore(store);
    const QByteArray original = sxtest::ReadFile(StorePath());
    {
        // The lock lasts until the end of this block; the later Restart needs it gone to be able
        // to write.
        StoreWriteLock otherProgram;
        InitSettings();
    }
    EXPECT_FALSE(QFileInfo::exists(StorePath() + ".bak"));
    EXPECT_EQ(sxtest::ReadFile(StorePath()), original);
    EXPECT_EQ(FileValue(kSettingStoreVersion), "1099");

    // With the lock gone the upgrade runs, fails on the missing column, and only now is the old
    // file kept aside and replaced.
    Restart();
    EXPECT_EQ(FileValue(kSettingStoreVersion), "2398");
    EXPECT_FALSE(FileTypes(true).isEmpty());
    EXPECT_EQ(sxtest::ReadFile(StorePath() + ".bak"), original);
}

// Unlike the test above, this store is sound, so the delayed upgrade succeeds in place and the
// user's setting survives without a ".bak".
TEST_F(SettingStoreTest, BusyStoreIsLeftAlone) {
    qputenv("SX_SETTINGS_BUSY_MS", "100");
    InitSettings();
    ASSERT_TRUE(SetSettingValue("Mine", "precious"));
    ReleaseSettings();
    // An older version makes the start write; another program keeps it waiting.
    Exec("UPDATE Settings SET value = '2397' WHERE name = 'StoreVer'");
    {
        StoreWriteLock otherProgram;
        InitSettings();
        // Reading works although the start could not write its upgrade; only the write below is
        // refused.
        EXPECT_EQ(SettingOr("Mine", ""), "precious");
        EXPECT_FALSE(SetSettingValue("Mine", "lost"));
    }
    EXPECT_FALSE(QFileInfo::exists(StorePath() + ".bak"));
    EXPECT_EQ(FileValue(kSettingStoreVersion), "2397");
    Restart();
    EXPECT_EQ(FileValue(kSettingStoreVersion), "2398");
    EXPECT_EQ(SettingOr("Mine", ""), "precious");
}

TEST_F(SettingStoreTest, UnopenableStoreIsLeftAlone) {
    // A directory at the store's path cannot be opened as a database, and this holds for root too,
    // which permission bits would not ensure.
    ASSERT_TRUE(QDir().mkpath(StorePath()));
    InitSettings();
    // The settings count as started even without a usable store, so IsSettingsInited() does not
    // tell whether values can be read or written.
    ASSERT_TRUE(IsSettingsInited());
    QString value = "untouched";
    EXPECT_FALSE(GetSettingValue(kSettingStoreVersion, value));
    EXPECT_EQ(value, "untouched");
    EXPECT_FALSE(SetSettingValue("Name", "value"));
    EXPECT_TRUE(FileTypes(true).isEmpty());
    EXPECT_TRUE(QFileInfo(StorePath()).isDir());
}

TEST_F(SettingStoreTest, NewerStoreIsNeitherDowngradedNorWritten) {
    InitSettings();
    ReleaseSettings();
    // Changed while the settings are released, so the next start meets a version above its own
    // 2398.
    Exec("UPDATE Settings SET value = '2500' WHERE name = 'StoreVer'");
    Exec("CREATE TABLE FromTheFuture(a)");
    InitSettings();

    EXPECT_EQ(FileValue(kSettingStoreVersion), "2500");
    // The extra table is still there, so the file was neither replaced nor rebuilt.
    EXPECT_EQ(Count("SELECT count(*) FROM sqlite_master WHERE name = 'FromTheFuture'"), 1);
    EXPECT_EQ(SettingOr(kSettingIndexDir, ""), GetDataDirPath());
    EXPECT_FALSE(FileTypes(true).isEmpty());
    // Reading a newer store is allowed, but both kinds of write are refused; the file is checked
    // afterwards for the name.
    EXPECT_FALSE(SetSettingValue("Name", "value"));
    EXPECT_FALSE(SetFileTypeRule(".pdf", "rule"));
    EXPECT_EQ(FileValue("Name"), "<missing>");
}

TEST_F(SettingStoreTest, SettingsAreStoredAndReadBackLiterally) {
    InitSettings();
    QString value = "default";
    EXPECT_FALSE(GetSettingValue("NoSuchSetting", value));
    EXPECT_EQ(value, "default");

    // Quotes and SQL text would break a statement put together from strings, "%1" would be
    // replaced by QString::arg, and the empty string must count as a stored value.
    const QStringList kValues = {"plain",
                                 "it's \"quoted\"",
                                 "'); DROP TABLE Settings; --",
                                 "%1 %2 _ %",
                                 QString::fromUtf8("中文 ünïcödé"),
                                 ""};
    for (int i = 0; i < kValues.size(); ++i) {
        const QString name = QString("name'%1\"").arg(i);
        // The first call inserts the row and the second has to overwrite it, so both ways of
        // writing are used for every value.
        ASSERT_TRUE(SetSettingValue(name, "first"));
        ASSERT_TRUE(SetSettingValue(name, kValues[i]));
        EXPECT_EQ(SettingOr(name, "<missing>"), kValues[i]);
    }
    Restart();
    // The same values again after a restart, now from the file; the count shows that the two
    // writes per name left one row.
    for (int i = 0; i < kValues.size(); ++i) {
        const QString name = QString("name'%1\"").arg(i);
        EXPECT_EQ(SettingOr(name, "<missing>"), kValues[i]);
        EXPECT_EQ(Count("SELECT count(*) FROM Settings WHERE name = ?", {name}), 1);
    }
}

// The row is added after the start, so memory does not know the name. A write that chose between
// insert and update by what is in memory would go wrong here.
TEST_F(SettingStoreTest, ANameAnotherProgramInsertedIsUpdatedNotDuplicated) {
    InitSettings();
    Exec("INSERT INTO Settings(name, value) VALUES('Shared', 'theirs')");
    ASSERT_TRUE(SetSettingValue("Shared", "ours"));
    EXPECT_EQ(Count("SELECT count(*) FROM Settings WHERE name = 'Shared'"), 1);
    EXPECT_EQ(FileValue("Shared"), "ours");
}

TEST_F(SettingStoreTest, FileTypeListsOrderAndFilter) {
    InitSettings();
    ASSERT_TRUE(SetFileTypeStat(".doc", 5));

    const QStringList all = FileTypes(true);
    EXPECT_EQ(all, DefaultFileTypes(QLocale::system().language()));
    const QStringList indexed = FileTypes(false);
    EXPECT_FALSE(indexed.contains(".doc"));
    // One less than the full list: '.doc' is the only type excluded, as no default type starts
    // with stat 5.
    EXPECT_EQ(indexed.size(), all.size() - 1);
    EXPECT_TRUE(std::is_sorted(indexed.begin(), indexed.end()));
    EXPECT_LT(indexed.indexOf(".docx"), indexed.indexOf(".pdf"));

    QStringList prepended = {"first", "second"};
    // Each type is put at the front in turn, so the types come out reversed: '.a', '.b' added to
    // "first" would give '.b', '.a', "first". Entries already in the list stay behind them.
    GetFileTypeList(prepended, true, false);
    QStringList expected = indexed;
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(prepended, expected + QStringList({"first", "second"}));

    QStringList appended = {"first"};
    GetFileTypeList(appended, false, true);
    EXPECT_EQ(appended, QStringList("first") + all);
}

TEST_F(SettingStoreTest, FileTypeWritesReachFileAndMemory) {
    InitSettings();
    // An unknown type reads as 0, 0 and an empty rule, so callers cannot tell it from a type that
    // has these values.
    EXPECT_EQ(GetFileTypeStat(".nope"), 0);
    EXPECT_EQ(GetFileTypeTotal(".nope"), 0);
    EXPECT_EQ(GetFileTypeRule(".nope"), "");

    ASSERT_TRUE(SetFileTypeTotal(".pdf", 42));
    ASSERT_TRUE(SetFileTypeStat(".pdf", 4));
    const QString rule = "<rule with 'quotes' and \"more\"/>";
    ASSERT_TRUE(SetFileTypeRule(".pdf", rule));
    EXPECT_EQ(GetFileTypeTotal(".pdf"), 42);
    EXPECT_EQ(GetFileTypeStat(".pdf"), 4);
    EXPECT_EQ(GetFileTypeRule(".pdf"), rule);
    EXPECT_EQ(Count("SELECT count(*) FROM FileType WHERE ext = '.pdf' AND total = 42 AND stat = 4 "
                    "AND rule = ?",
                    {rule}),
              1);

    // A type without a row: nothing is added to the file, memory holds it until a reload.
    ASSERT_TRUE(SetFileTypeStat(".nope", 2));
    ASSERT_TRUE(SetFileTypeRule(".nope", "r"));
    EXPECT_EQ(GetFileTypeStat(".nope"), 2);
    EXPECT_EQ(GetFileTypeRule(".nope"), "r");
    EXPECT_EQ(Count("SELECT count(*) FROM FileType WHERE ext = '.nope'"), 0);
    ASSERT_TRUE(ReloadSettings());
    EXPECT_EQ(GetFileTypeStat(".nope"), 0);
    EXPECT_EQ(GetFileTypeRule(".nope"), "");
}

// The end of a count writes every type's state, and the totals it has, at once;
// a type taken back from "excluded" so reaches the rules' copy as well.
TEST_F(SettingStoreTest, ACountsEndWritesEveryTypesStateAndItsTotal) {
    InitSettings();
    ASSERT_TRUE(SetFileTypeTotal(".txt", 9));
    ASSERT_TRUE(SetFileTypeStat(".doc", 5));
    const QStringList types = {".pdf", ".doc", ".txt", ".nope"};
    // The list and the totals overlap only in part: '.txt' and '.nope' have no total, and '.md'
    // has a total but is not listed. The list decides what is written, and the state 4 goes to
    // each type in it.
    ASSERT_TRUE(SetFileTypesCounted(types, {{".pdf", 7}, {".doc", 3}, {".md", 2}}, 4));

    for (const QString& ext : types) {
        EXPECT_EQ(GetFileTypeStat(ext), 4) << ext.toStdString();
    }
    EXPECT_EQ(GetFileTypeTotal(".pdf"), 7);
    EXPECT_EQ(GetFileTypeTotal(".doc"), 3);
    EXPECT_EQ(GetFileTypeTotal(".txt"), 9) << "a type without a count keeps its total";
    EXPECT_EQ(GetFileTypeTotal(".md"), 0) << "only the types named are written";
    EXPECT_EQ(Count("SELECT count(*) FROM FileType WHERE stat = 4 AND ((ext = '.pdf' AND total "
                    "= 7) OR (ext = '.doc' AND total = 3) OR (ext = '.txt' AND total = 9))"),
              3);
    // A listed type without a row gets its state in memory only; no row is added for it.
    EXPECT_EQ(Count("SELECT count(*) FROM FileType WHERE ext = '.nope'"), 0);

    // The rules are also kept in a copy belonging to the store. '.doc' went from 5 to 4, so a copy
    // not written at the end of the count would still show it as excluded.
    QList<SFileTypeRow> copy;
    ASSERT_TRUE(CRulesCopy::Read(StorePath(), copy));
    const auto doc = std::find_if(copy.cbegin(), copy.cend(),
                                  [](const SFileTypeRow& row) { return row.ext == ".doc"; });
    ASSERT_NE(doc, copy.cend());
    EXPECT_EQ(doc->stat, 4);

    ASSERT_TRUE(ReloadSettings());
    EXPECT_EQ(GetFileTypeStat(".pdf"), 4);
    EXPECT_EQ(GetFileTypeTotal(".doc"), 3);
}

TEST_F(SettingStoreTest, ChangesOfAnotherProgramShowAfterAReload) {
    InitSettings();
    Exec("UPDATE FileType SET stat = 5 WHERE ext = '.txt'");
    EXPECT_NE(GetFileTypeStat(".txt"), 5);
    ASSERT_TRUE(ReloadSettings());
    EXPECT_EQ(GetFileTypeStat(".txt"), 5);
}

TEST_F(SettingStoreTest, DiscoveredExtensionIsInsertedThenOverwritten) {
    InitSettings();
    ASSERT_TRUE(SetDiscoveredExtension(".zzz", true));
    ASSERT_TRUE(SetDiscoveredExtension(".zzz", false));
    // Filled beforehand to show that the call replaces the table's old content, whereas
    // GetFileTypeList adds to its list.
    QHash<QString, bool> support = {{"stale", true}};
    GetDiscoveredExtensions(support);
    EXPECT_FALSE(support.contains("stale"));
    EXPECT_FALSE(support.value(".zzz", true));
    // Together with the next count this proves an overwrite: one row has the new state, and there
    // is no second row with the old one.
    EXPECT_EQ(Count("SELECT count(*) FROM ExtSupportStat WHERE ext = '.zzz' AND stat = 0"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM ExtSupportStat WHERE ext = '.zzz'"), 1);
}

TEST_F(SettingStoreTest, FailedRuleWriteIsReportedAndChangesNothing) {
    qputenv("SX_SETTINGS_BUSY_MS", "100");
    InitSettings();
    const QString before = GetFileTypeRule(".pdf");
    {
        StoreWriteLock otherProgram;
        EXPECT_FALSE(SetFileTypeRule(".pdf", "new rule"));
        EXPECT_FALSE(SetFileTypeStat(".pdf", 5));
    }
    // Memory must not run ahead of the file: after a refused write both still hold the old rule,
    // as the reload below confirms.
    EXPECT_EQ(GetFileTypeRule(".pdf"), before);
    EXPECT_NE(GetFileTypeStat(".pdf"), 5);
    ASSERT_TRUE(ReloadSettings());
    EXPECT_EQ(GetFileTypeRule(".pdf"), before);
}

TEST_F(SettingStoreTest, WritesGoAheadWhenNeitherSemaphoreNorLockFileCanBeHad) {
    // The process id keeps the key apart from those of other test processes. It must be in the
    // environment before InitSettings.
    const QString key = QString("SXS%1").arg(getpid());
    qputenv("SX_SETTINGS_LOCK_KEY", key.toUtf8());
    // Occupies the semaphore key with a set of the test's own, made before the store asks for it.
    const int squatter = semget(CCrossProcessLock::SemaphoreKey(key), 1, IPC_CREAT | 0666);
    ASSERT_GE(squatter, 0);
    QLockFile otherProgram(GetLockPath(key));
    // A timeout of 0 means no waiting. The object holds the lock file until the end of the test,
    // so the fallback cannot be had either.
    ASSERT_TRUE(otherProgram.tryLock(0));

    InitSettings();
    EXPECT_TRUE(SetSettingValue("Name", "stored anyway"));
    EXPECT_EQ(FileValue("Name"), "stored anyway");
    // System V semaphores outlive the process that made them, so the set has to be removed by
    // hand.
    semctl(squatter, 0, IPC_RMID);
}

// Child: one program writing many settings of its own and a shared one.
TEST(SettingStoreChild, WriteMany) {
    // In an ordinary run of all tests the variable is not set, and the test skips itself instead
    // of writing to a store.
    const QString prefix = qEnvironmentVariable("SX_CHILD_PREFIX");
    if (prefix.isEmpty()) {
        GTEST_SKIP() << "run by SettingStoreTest.WritersInSeveralProcessesLoseNothing";
    }
    // Points the child to the parent's data root; this has to happen before InitSettings finds its
    // path.
    qputenv("XDG_DATA_HOME", qgetenv("SX_CHILD_DATA_HOME"));
    InitSettings();
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(SetSettingValue(QString("%1-%2").arg(prefix).arg(i), QString::number(i)));
        ASSERT_TRUE(SetSettingValue("Shared", prefix));
        // i % 10 gives the ten names .x0 to .x9, each written ten times by every child, so the
        // children compete for the same rows.
        ASSERT_TRUE(SetDiscoveredExtension(QString(".x%1").arg(i % 10), true));
    }
    ReleaseSettings();
}

TEST_F(SettingStoreTest, WritersInSeveralProcessesLoseNothing) {
    // The children start together on a data root without a store: one creates it.
    const QStringList prefixes = {"A", "B", "C"};
    std::vector<std::unique_ptr<QProcess>> children;
    for (const QString& prefix : prefixes) {
        QProcessEnvironment env;
        env.insert("SX_CHILD_PREFIX", prefix);
        env.insert("SX_CHILD_DATA_HOME", qEnvironmentVariable("XDG_DATA_HOME"));
        children.push_back(sxtest::StartSelf("SettingStoreChild.WriteMany", env));
    }
    // Waiting starts only after all children were started, so that they can run side by side.
    for (auto& child : children) {
        EXPECT_TRUE(sxtest::FinishedWell(*child));
    }
    // The parent opens the store only now; earlier it would have created the file itself and taken
    // that race away from the children.
    InitSettings();
    for (const QString& prefix : prefixes) {
        for (int i = 0; i < 100; ++i) {
            EXPECT_EQ(SettingOr(QString("%1-%2").arg(prefix).arg(i), ""), QString::number(i));
        }
    }
    EXPECT_EQ(Count("SELECT count(*) FROM Settings WHERE name = 'Shared'"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM ExtSupportStat WHERE ext GLOB '.x[0-9]'"), 10);
    // A ".bak" would mean that one child took a store still being created by another for a damaged
    // one.
    EXPECT_FALSE(QFileInfo::exists(StorePath() + ".bak"));
}

TEST_F(SettingStoreTest, ProtectionKeysAreBuiltInUnlessStored) {
    // The library key must be the same in every installation: pinned.
    EXPECT_EQ(GetLibraryCipherKey(), "0295C87B7C1157FC");
    // Both keys are asked for before InitSettings, so the built-in ones must be available without
    // a store.
    EXPECT_EQ(GetSettingCipherKey(), "F544074FC5A14063");

    InitSettings();
    ASSERT_TRUE(SetSettingValue(kSettingLibraryKey, "abc"));
    // A stored key is read as a hexadecimal number and returned as 16 upper-case digits: "abc"
    // gets 13 leading zeros.
    EXPECT_EQ(GetLibraryCipherKey(), "0000000000000ABC");
    EXPECT_EQ(GetSettingCipherKey(), "F544074FC5A14063");
    // Not hexadecimal, 17 digits where 16 fit, empty, and signed: each is stored as given, but the
    // built-in key is used instead.
    for (const char* invalid : {"not a key", "12345678901234567", "", "-1"}) {
        ASSERT_TRUE(SetSettingValue(kSettingSettingsKey, invalid));
        EXPECT_EQ(GetSettingCipherKey(), "F544074FC5A14063") << invalid;
    }
}
