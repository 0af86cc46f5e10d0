// A settings store damaged on disk keeps the user's file types and index rules:
// real store files get a flipped byte (header, a table's page) or are cut short,
// with and without the last good copy beside them. The rules come back from what
// the damaged file still holds or from the copy; when neither can be read the new
// store says the rules are missing until one is set again. Also the copy itself:
// replaced after each rule write, private, free of settings, checked on reading.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <functional>

#include "ChildProcess.h"
#include "SettingsStoreProbe.h"
#include "StoreFileDamage.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "rules/IndexRule.h"
#include "settings/FileTypeTable.h"
#include "settings/RulesCopy.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

using namespace sxtest;  // the store probes and damage

namespace {

const QString kDocs = "/home/user/docs";
const QString kNotes = "/srv/notes";

QString CopyPath() {
    return CRulesCopy::PathFor(StorePath());
}

CIndexRule StoredRule(const QString& ext) {
    CIndexRule rule;
    rule.FromXml(GetFileTypeRule(ext));
    return rule;
}

QString RuleText(int type, const QStringList& paths) {
    CIndexRule rule;
    rule.Set(type, paths);
    return rule.ToXml();
}

QStringList FileTypes() {
    QStringList exts;
    GetFileTypeList(exts, false, true);
    return exts;
}

int FileMode(const QString& path) {
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : -1;
}

qint64 PageSize() {
    return DatabasePageSize(StorePath());
}

void DamageTablePage(const char* table) {
    DamageTableRootPage(StorePath(), table);
}

void Truncate(qint64 size) {
    ASSERT_TRUE(QFile::resize(StorePath(), size));
}

class SettingStoreDamageTest : public ::testing::Test {
protected:
    // The store is process-wide.
    void SetUp() override { SX_RUN_IN_OWN_PROCESS(); }
    void TearDown() override { ReleaseSettings(); }

    // A store whose user indexes ".txt" in one folder, added ".md" for another and
    // left ".pdf" out; the program then stops.
    static void MakeUsersStore() {
        for (const QString& name : QDir(GetConfigPath()).entryList(QDir::Files)) {
            QFile::remove(GetConfigPath(name));
        }
        InitSettings();
        ASSERT_TRUE(SetFileTypeRule(".txt", RuleText(IndexRuleInclude, {kDocs})));
        ASSERT_TRUE(AddFileType(".md"));
        ASSERT_TRUE(SetFileTypeRule(".md", RuleText(IndexRuleInclude, {kNotes})));
        ASSERT_TRUE(SetFileTypeStat(".pdf", 5));
        ReleaseSettings();
    }

    static void ExpectUsersRules() {
        EXPECT_FALSE(AreIndexRulesMissing());
        EXPECT_EQ(StoredRule(".txt").GetType(), IndexRuleInclude);
        EXPECT_EQ(StoredRule(".txt").GetPaths(), QStringList{kDocs});
        EXPECT_EQ(StoredRule(".md").GetPaths(), QStringList{kNotes});
        EXPECT_EQ(GetFileTypeStat(".pdf"), 5);
        EXPECT_EQ(FileTypes().size(), DefaultFileTypes(QLocale::system().language()).size() + 1);
        EXPECT_EQ(FileValue(kSettingIndexRulesLost), "<missing>");
    }
};

}  // namespace

TEST_F(SettingStoreDamageTest, DamagedStoreKeepsItsRulesFromTheFileOrItsCopy) {
    struct Case {
        const char* label;
        std::function<void()> damage;
    };
    const Case kCases[] = {
        {"a flipped byte in the header", [] { FlipFileByte(StorePath(), 0); }},
        {"a damaged page of the file-type table", [] { DamageTablePage("FileType"); }},
        // Row by row from the damaged file itself, without a copy.
        {"a damaged page of the settings table, copy gone",
         [] {
             DamageTablePage("Settings");
             QFile::remove(CopyPath());
         }},
        {"a damaged page of the settings table, copy damaged",
         [] {
             DamageTablePage("Settings");
             FlipFileByte(CopyPath(), QFileInfo(CopyPath()).size() / 2);
         }},
        {"cut to its first page", [] { Truncate(PageSize()); }},
        {"cut to nothing", [] { Truncate(0); }},
        {"the store gone", [] { QFile::remove(StorePath()); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        MakeUsersStore();
        c.damage();
        const QByteArray damaged = ReadFile(StorePath());
        InitSettings();

        ExpectUsersRules();
        EXPECT_EQ(FileMode(StorePath()), 0600);
        if (QFileInfo::exists(StorePath() + ".bak")) {
            EXPECT_EQ(ReadFile(StorePath() + ".bak"), damaged);
        }
        // The new store is sound and has a good copy of its own.
        QList<SFileTypeRow> copy;
        EXPECT_TRUE(CRulesCopy::Read(StorePath(), copy));
        ReleaseSettings();
        InitSettings();
        ExpectUsersRules();
        ReleaseSettings();
    }
}

TEST_F(SettingStoreDamageTest, NothingReadableLeavesTheRulesMissingUntilOneIsSet) {
    struct Case {
        const char* label;
        std::function<void()> damage;
    };
    const auto flipCopy = [] { FlipFileByte(CopyPath(), QFileInfo(CopyPath()).size() / 2); };
    const Case kCases[] = {
        {"a flipped header byte, copy gone",
         [] {
             FlipFileByte(StorePath(), 0);
             QFile::remove(CopyPath());
         }},
        {"a flipped header byte, copy damaged",
         [&] {
             FlipFileByte(StorePath(), 0);
             flipCopy();
         }},
        {"a damaged page of the file-type table, copy gone",
         [] {
             DamageTablePage("FileType");
             QFile::remove(CopyPath());
         }},
        {"cut to nothing, copy gone",
         [] {
             Truncate(0);
             QFile::remove(CopyPath());
         }},
        {"the store gone, copy damaged",
         [&] {
             QFile::remove(StorePath());
             flipCopy();
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        MakeUsersStore();
        c.damage();
        InitSettings();

        // Default types for the user to edit, but no rule in force.
        EXPECT_TRUE(AreIndexRulesMissing());
        EXPECT_EQ(FileTypes(), DefaultFileTypes(QLocale::system().language()));
        EXPECT_EQ(FileValue(kSettingIndexRulesLost), "1");
        QList<SFileTypeRow> copy;
        EXPECT_FALSE(CRulesCopy::Read(StorePath(), copy));  // no copy of the stand-ins
        ReleaseSettings();
        InitSettings();
        EXPECT_TRUE(AreIndexRulesMissing());

        // Setting a rule again ends it, in this program and the next.
        ASSERT_TRUE(SetFileTypeRule(".txt", RuleText(IndexRuleInclude, {kDocs})));
        EXPECT_FALSE(AreIndexRulesMissing());
        EXPECT_TRUE(CRulesCopy::Read(StorePath(), copy));
        ReleaseSettings();
        InitSettings();
        EXPECT_FALSE(AreIndexRulesMissing());
        EXPECT_EQ(StoredRule(".txt").GetPaths(), QStringList{kDocs});
        ReleaseSettings();
    }
}

TEST_F(SettingStoreDamageTest, CopyFollowsEveryRuleWriteAndHoldsNoSettings) {
    InitSettings();
    ASSERT_TRUE(SetSettingValue(kSettingAnalyticsSecret, "s3cr3t-analytics-value"));
    ASSERT_TRUE(SetFileTypeRule(".txt", RuleText(IndexRuleInclude, {kDocs})));
    EXPECT_EQ(FileMode(CopyPath()), 0600);
    QList<SFileTypeRow> copy;
    ASSERT_TRUE(CRulesCopy::Read(StorePath(), copy));
    EXPECT_EQ(copy.size(), FileTypes().size());
    EXPECT_FALSE(ReadFile(CopyPath()).contains("s3cr3t"));
    EXPECT_TRUE(ReadFile(CopyPath()).contains(kDocs.toUtf8()));

    ASSERT_TRUE(SetFileTypeRule(".txt", RuleText(IndexRuleInclude, {kNotes})));
    ASSERT_TRUE(SetFileTypeStat(".doc", 5));
    ASSERT_TRUE(CRulesCopy::Read(StorePath(), copy));
    for (const SFileTypeRow& row : copy) {
        if (row.ext == ".txt") {
            EXPECT_EQ(row.rule, RuleText(IndexRuleInclude, {kNotes}));
        }
        if (row.ext == ".doc") {
            EXPECT_EQ(row.stat, 5);
        }
    }
    // Written through a temporary file that is renamed: none is left behind.
    EXPECT_EQ(QDir(GetConfigPath()).entryList({"*.tmp"}, QDir::Files), QStringList());

    // A changed byte anywhere is noticed.
    FlipFileByte(CopyPath(), QFileInfo(CopyPath()).size() - 2);
    EXPECT_FALSE(CRulesCopy::Read(StorePath(), copy));
    EXPECT_TRUE(copy.isEmpty());
}

TEST_F(SettingStoreDamageTest, StoreThatCannotBeLoadedHasNoRules) {
    ASSERT_TRUE(QDir().mkpath(StorePath()));
    InitSettings();
    EXPECT_TRUE(AreIndexRulesMissing());
    EXPECT_TRUE(FileTypes().isEmpty());
}
