// The real index service restarted over a settings store damaged on disk (a
// flipped header byte, a damaged page of the file-type table, a file cut short),
// with an index that already holds the user's folder. With the store's last good
// copy the user's rules come back and the next sync removes no entry of the folder
// while new files there are indexed again; with nothing readable the service
// walks nothing, indexes nothing new, removes nothing and says so in its log and
// status block, until a rule is set again.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QJsonObject>
#include <functional>
#include <ostream>

#include "ServiceProgramTest.h"
#include "StoreFileDamage.h"
#include "TestEnvironment.h"
#include "core/AppPath.h"
#include "rules/IndexRule.h"
#include "settings/CppSQLite3DB.h"
#include "settings/RulesCopy.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "store/IndexStat.h"

namespace {

constexpr int kFiles = 40;
constexpr int kWaitMs = 90000;

QString StorePath() {
    return GetConfigPath(kSettingsFileName);
}

// A write the kill interrupted left a hot journal; the next open would restore the
// pages it covers (the header among them) and undo the damage, so it is rolled
// back first, as any program opening the store would.
void RollBackUnfinishedWrite() {
    CppSQLite3DB db;
    db.Open(QFile::encodeName(StorePath()).constData(), false);
    db.ExecSql(QStringLiteral("SELECT count(*) FROM FileType"));
}

struct DamageCase {
    const char* name;
    std::function<void()> damage;
    bool rulesReadable;  // from the damaged store or its copy
};

const DamageCase kDamageCases[] = {
    {"FlippedHeaderByte", [] { sxtest::FlipFileByte(StorePath(), 0); }, true},
    {"DamagedFileTypePage", [] { sxtest::DamageTableRootPage(StorePath(), "FileType"); }, true},
    {"CutToOnePage",
     [] { ASSERT_TRUE(QFile::resize(StorePath(), sxtest::DatabasePageSize(StorePath()))); }, true},
    {"FlippedHeaderByteWithoutCopy",
     [] {
         sxtest::FlipFileByte(StorePath(), 0);
         ASSERT_TRUE(QFile::remove(CRulesCopy::PathFor(StorePath())));
     },
     false},
};

// Names the case in test output instead of its bytes.
void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

qint32 RulesMissingWord() {
    CIndexStat stat(IndexStatKindIndex);
    return stat.Block()->nRulesMissing;
}

}  // namespace

class DamagedStoreTest : public CServiceProgramTest,
                         public ::testing::WithParamInterface<DamageCase> {
protected:
    void SetUp() override {
        CServiceProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        for (int i = 0; i < kFiles; ++i) {
            ASSERT_TRUE(sxtest::WriteFile(
                FilePath(i), QStringLiteral("storedamageword number %1\n").arg(i).toUtf8()));
        }
        // The service owns the store from here on.
        ReleaseSettings();
    }

    QString FilePath(int i) const { return QStringLiteral("%1/doc%2.txt").arg(m_tree).arg(i); }

    // Every document of the folder that the index holds.
    int IndexedFolderFiles() const {
        const QHash<QString, QString> texts = IndexedTexts();
        int count = 0;
        for (int i = 0; i < kFiles; ++i) {
            count += texts.contains(FilePath(i)) ? 1 : 0;
        }
        return count;
    }

    bool Indexed(const QString& path) const { return IndexedTexts().contains(path); }

    // The user sets the rules again: every type kept out of "/", ".txt" in the tree.
    void SetRulesAgain() const {
        IndexOnlyTextFilesBelowTree();
        ReleaseSettings();
    }
};

TEST_P(DamagedStoreTest, NoEntryOfTheUsersFolderIsRemovedAndNothingIsWalkedWithoutRules) {
    auto service = StartForeground();
    ASSERT_TRUE(SyncFolderAndWait(m_tree, kWaitMs));
    ASSERT_TRUE(sxtest::WaitUntil([this] { return IndexedFolderFiles() == kFiles; }, kWaitMs));
    ::kill(pid_t(service->processId()), SIGKILL);
    ASSERT_TRUE(service->waitForFinished(30000));
    RollBackUnfinishedWrite();

    GetParam().damage();
    const int syncsBefore = LogCount(QStringLiteral("Sync file stat end."));
    const int walksBefore = LogCount(QStringLiteral("Enum by volume begin."));
    service = StartForeground();
    const QString fresh = m_tree + "/fresh.txt";
    ASSERT_TRUE(sxtest::WriteFile(fresh, "storedamageword fresh file\n"));

    if (GetParam().rulesReadable) {
        // The start's sync ran under the user's own rules: nothing removed, and a
        // new file of the folder is indexed as before.
        ASSERT_TRUE(sxtest::WaitUntil(
            [&] { return LogCount(QStringLiteral("Sync file stat end.")) > syncsBefore; },
            kWaitMs));
        ASSERT_TRUE(SyncFolderAndWait(m_tree, kWaitMs));
        EXPECT_TRUE(sxtest::WaitUntil([&] { return Indexed(fresh); }, kWaitMs));
        EXPECT_EQ(IndexedFolderFiles(), kFiles);
        EXPECT_EQ(RulesMissingWord(), 0);
        InitSettings();
        CIndexRule rule;
        ASSERT_TRUE(rule.FromXml(GetFileTypeRule(QStringLiteral(".txt"))));
        EXPECT_EQ(rule.GetPaths(), QStringList{m_tree});
        ReleaseSettings();
        return;
    }

    // Nothing readable: the service says so, walks nothing and removes nothing.
    ASSERT_TRUE(sxtest::WaitUntil(
        [&] { return LogCount(QStringLiteral("Sync file stat skipped")) > 0; }, kWaitMs));
    EXPECT_TRUE(sxtest::WaitUntil([] { return RulesMissingWord() == 1; }, kWaitMs));
    EXPECT_TRUE(sxtest::WaitUntil(
        [&] { return LogCount(QStringLiteral("Enum by volume skipped")) > 0; }, kWaitMs));
    EXPECT_GE(LogCount(QStringLiteral("The index rules are missing")), 1);
    EXPECT_EQ(LogCount(QStringLiteral("Enum by volume begin.")), walksBefore);
    const QJsonObject params{{QStringLiteral("qstrFolder"), m_tree}};
    EXPECT_EQ(Result(QStringLiteral("SyncIndexByFolder"), params), QJsonValue(true));
    EXPECT_TRUE(sxtest::WaitUntil(
        [&] { return LogCount(QStringLiteral("Sync file stat skipped")) > 1; }, kWaitMs));
    EXPECT_EQ(IndexedFolderFiles(), kFiles);
    EXPECT_FALSE(Indexed(fresh));

    // Once the rules are set again the service indexes the folder again.
    SetRulesAgain();
    EXPECT_TRUE(
        sxtest::WaitUntil([&] { return Result(QStringLiteral("SyncIndex")) == true; }, kWaitMs));
    ASSERT_TRUE(SyncFolderAndWait(m_tree, kWaitMs));
    EXPECT_TRUE(sxtest::WaitUntil([&] { return Indexed(fresh); }, kWaitMs));
    EXPECT_EQ(IndexedFolderFiles(), kFiles);
    EXPECT_TRUE(sxtest::WaitUntil([] { return RulesMissingWord() == 0; }, kWaitMs));
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedStoreTest, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                             return std::string(info.param.name);
                         });
