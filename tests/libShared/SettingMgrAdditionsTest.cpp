// The search program's operations on the settings store, on real SQLite files:
// the sum of the counted totals, adding a file type (also from two processes at
// once), preparing the store for an index rebuild, the store on an explicit file
// and the fit-DPI switch read before any store exists. Failures are provoked by
// another connection holding the store's write lock.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "ChildProcess.h"
#include "SettingsStoreProbe.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "settings/CppSQLite3DB.h"
#include "settings/SettingAccess.h"
#include "settings/SettingMgr.h"
#include "settings/SettingNames.h"

using namespace sxtest;  // the store probes

namespace {

QStringList AllFileTypes() {
    QStringList exts;
    GetFileTypeList(exts, false, true);
    return exts;
}

// A store file with the default tables, made the way a program's start makes it.
void MakeStore() {
    InitSettings();
    ReleaseSettings();
}

class SettingAdditionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SX_RUN_IN_OWN_PROCESS();
        qputenv("SX_SETTINGS_BUSY_MS", "100");
    }
    void TearDown() override { ReleaseSettings(); }
};

}  // namespace

TEST_F(SettingAdditionsTest, TotalFileCountSumsTheLastLoadedTotals) {
    InitSettings();
    EXPECT_EQ(GetTotalFileCount(), 0);  // a new store has counted nothing

    // The index service counts; an excluded type (stat 5) counts too.
    Exec("UPDATE FileType SET total = 7 WHERE ext = '.pdf'");
    Exec("UPDATE FileType SET total = 5, stat = 5 WHERE ext = '.txt'");
    EXPECT_EQ(GetTotalFileCount(), 0);  // not loaded yet
    ASSERT_TRUE(ReloadSettings());
    EXPECT_EQ(GetTotalFileCount(), 12);

    Exec("DELETE FROM FileType");
    ASSERT_TRUE(ReloadSettings());
    EXPECT_EQ(GetTotalFileCount(), 0);
}

TEST_F(SettingAdditionsTest, AddFileTypeInsertsARowWithTheTableDefaults) {
    InitSettings();
    const QStringList before = AllFileTypes();
    ASSERT_TRUE(AddFileType(".xyz"));
    EXPECT_EQ(AllFileTypes(), before + QStringList{".xyz"});
    EXPECT_EQ(Count("SELECT count(*) FROM FileType WHERE ext = '.xyz' AND stat = 1 AND "
                    "total = 0 AND rule = ''"),
              1);
    EXPECT_EQ(GetFileTypeStat(".xyz"), 1);
    // The dialog then stores the chosen state.
    ASSERT_TRUE(SetFileTypeStat(".xyz", 3));
    EXPECT_EQ(Count("SELECT stat FROM FileType WHERE ext = '.xyz'"), 3);

    // The comparison is exact: another letter case is another type.
    ASSERT_TRUE(AddFileType(".XYZ"));
    EXPECT_EQ(Count("SELECT count(*) FROM FileType WHERE ext IN ('.xyz', '.XYZ')"), 2);

    // A name with SQL's special characters is stored as given.
    const QString odd = ".it's\"; DROP TABLE FileType; --";
    ASSERT_TRUE(AddFileType(odd));
    EXPECT_EQ(Count("SELECT count(*) FROM FileType WHERE ext = ?", {odd}), 1);
}

TEST_F(SettingAdditionsTest, AddFileTypeOfAListedTypeTouchesNothing) {
    InitSettings();
    Exec("UPDATE FileType SET total = 3 WHERE ext = '.pdf'");
    {
        // No database access at all: it succeeds even while another program writes.
        StoreWriteLock otherProgram;
        EXPECT_TRUE(AddFileType(".pdf"));
    }
    EXPECT_EQ(GetFileTypeTotal(".pdf"), 0);  // and no reload either
    EXPECT_EQ(Count("SELECT count(*) FROM FileType WHERE ext = '.pdf'"), 1);
}

TEST_F(SettingAdditionsTest, AddFileTypeFailuresAreReported) {
    InitSettings();
    const QStringList before = AllFileTypes();
    {
        StoreWriteLock otherProgram;
        EXPECT_FALSE(AddFileType(".new"));
    }
    EXPECT_EQ(AllFileTypes(), before);
    EXPECT_EQ(Count("SELECT count(*) FROM FileType WHERE ext = '.new'"), 0);

    EXPECT_FALSE(AddFileType(QString()));
    EXPECT_EQ(Count("SELECT count(*) FROM FileType WHERE ext = ''"), 0);
}

TEST_F(SettingAdditionsTest, AddFileTypeAlreadyAddedByAnotherProgram) {
    InitSettings();
    Exec("INSERT INTO FileType(ext, stat) VALUES('.other', 2)");
    ASSERT_TRUE(AddFileType(".other"));
    EXPECT_EQ(Count("SELECT count(*) FROM FileType WHERE ext = '.other'"), 1);
    EXPECT_EQ(GetFileTypeStat(".other"), 2);  // the reload shows the other program's row
}

// Child: one program adding the same new types as another one at the same time.
TEST(SettingAdditionsChild, AddTypes) {
    const QByteArray dataHome = qgetenv("SX_CHILD_DATA_HOME");
    if (dataHome.isEmpty()) {
        GTEST_SKIP() << "run by SettingAdditionsTest.TwoProcessesAddTheSameTypes";
    }
    qputenv("XDG_DATA_HOME", dataHome);
    InitSettings();
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(AddFileType(QString(".t%1").arg(i)));
    }
    ReleaseSettings();
}

TEST_F(SettingAdditionsTest, TwoProcessesAddTheSameTypes) {
    MakeStore();
    QProcessEnvironment env;
    env.insert("SX_CHILD_DATA_HOME", qEnvironmentVariable("XDG_DATA_HOME"));
    auto first = sxtest::StartSelf("SettingAdditionsChild.AddTypes", env);
    auto second = sxtest::StartSelf("SettingAdditionsChild.AddTypes", env);
    EXPECT_TRUE(sxtest::FinishedWell(*first));
    EXPECT_TRUE(sxtest::FinishedWell(*second));
    EXPECT_EQ(Count("SELECT count(*) FROM FileType WHERE ext GLOB '.t[0-9]*'"), 30);
    EXPECT_EQ(Count("SELECT count(DISTINCT ext) FROM FileType WHERE ext GLOB '.t[0-9]*'"), 30);
}

TEST_F(SettingAdditionsTest, ReloadSettingsStorePreparesARebuild) {
    InitSettings();
    Exec("UPDATE FileType SET total = 4");
    Exec("UPDATE FileType SET stat = 5 WHERE ext = '.txt'");  // another program's change
    ASSERT_TRUE(ReloadSettings());
    ASSERT_GT(GetTotalFileCount(), 0);

    ASSERT_TRUE(ReloadSettingsStore());
    EXPECT_EQ(FileValue(kSettingForceRescan), "2");
    EXPECT_EQ(Count("SELECT count(*) FROM FileType WHERE total <> 0"), 0);
    EXPECT_EQ(GetTotalFileCount(), 0);
    QString force;
    ASSERT_TRUE(GetSettingValue(kSettingForceRescan, force));
    EXPECT_EQ(force, "2");
    EXPECT_EQ(GetFileTypeStat(".txt"), 5);
    EXPECT_EQ(Count("SELECT count(*) FROM Settings WHERE name = ?", {kSettingForceRescan}), 1);

    // A store without the force row gets it.
    Exec("DELETE FROM Settings WHERE name = ?", {kSettingForceRescan});
    ASSERT_TRUE(ReloadSettingsStore());
    EXPECT_EQ(FileValue(kSettingForceRescan), "2");
}

TEST_F(SettingAdditionsTest, ReloadSettingsStoreFailureChangesNothing) {
    InitSettings();
    Exec("UPDATE FileType SET total = 4");
    ASSERT_TRUE(ReloadSettings());
    const int before = GetTotalFileCount();
    {
        StoreWriteLock otherProgram;
        EXPECT_FALSE(ReloadSettingsStore());
    }
    EXPECT_EQ(GetTotalFileCount(), before);
    EXPECT_EQ(FileValue(kSettingForceRescan), "0");
    EXPECT_EQ(Count("SELECT count(*) FROM FileType WHERE total = 4"),
              Count("SELECT count(*) FROM FileType"));
}

TEST_F(SettingAdditionsTest, WithoutAStoreTheAdditionsReportNothingDone) {
    EXPECT_EQ(GetTotalFileCount(), 0);
    EXPECT_FALSE(AddFileType(".xyz"));
    EXPECT_FALSE(ReloadSettingsStore());
}

TEST_F(SettingAdditionsTest, StoreOnAnExplicitFileOnlyReads) {
    const QString dir = sxtest::MakeTempDir("explicit");
    {
        // A missing file stays missing and the store empty.
        const QString missing = dir + "/missing.sdb";
        CSettingMgr store(missing);
        EXPECT_EQ(CSettingMgr::FilePath(), missing);
        QString value = "untouched";
        EXPECT_FALSE(store.GetValue(kSettingFitDpi, value));
        EXPECT_EQ(value, "untouched");
        EXPECT_EQ(store.GetTotalFileCount(), 0);
        EXPECT_FALSE(QFileInfo::exists(missing));
    }
    {
        // A file that is not a store is neither repaired nor replaced.
        const QString foreign = dir + "/foreign.sdb";
        ASSERT_TRUE(sxtest::WriteFile(foreign, "not a database"));
        CSettingMgr store(foreign);
        QString value;
        EXPECT_FALSE(store.GetValue(kSettingFitDpi, value));
        EXPECT_EQ(sxtest::ReadFile(foreign), QByteArray("not a database"));
        EXPECT_FALSE(QFileInfo::exists(foreign + ".bak"));
    }
    MakeStore();
    Exec("UPDATE FileType SET total = 9 WHERE ext = '.pdf'");
    CSettingMgr store(StorePath());
    EXPECT_EQ(store.GetTotalFileCount(), 9);
    QString value;
    EXPECT_TRUE(store.GetValue(kSettingFitDpi, value));
    EXPECT_EQ(value, "1");
}

TEST_F(SettingAdditionsTest, FitDpiSwitch) {
    // No file at all: scaling on, and no store is created by asking.
    EXPECT_TRUE(IsFitDpiEnabled());
    EXPECT_FALSE(QFileInfo::exists(StorePath()));

    MakeStore();
    struct Case {
        const char* stored;  // nullptr: no row
        bool expected;
    };
    const Case kCases[] = {
        {nullptr, true}, {"1", true},    {"2", true}, {"0", false},
        {"-1", false},   {"abc", false}, {"", false}, {"00", false},
    };
    for (const Case& c : kCases) {
        Exec("DELETE FROM Settings WHERE name = ?", {kSettingFitDpi});
        if (c.stored != nullptr) {
            Exec("INSERT INTO Settings(name, value) VALUES(?, ?)", {kSettingFitDpi, c.stored});
        }
        EXPECT_EQ(IsFitDpiEnabled(), c.expected) << (c.stored ? c.stored : "<no row>");
    }
    EXPECT_FALSE(IsSettingsInited());
}
