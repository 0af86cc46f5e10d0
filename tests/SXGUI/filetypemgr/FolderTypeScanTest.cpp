// The folder scan on temp trees: one proposal per new readable type with its
// count; a 500-byte file without text gives no verdict, a 600-byte one marks its
// type unreadable; listed types become 3 and their rules let the folder in
// (type 1 gains it unless it or an ancestor is listed, type 2 loses it, an
// excluded ancestor is reported, type 0 stays); a stop ends the scan before its
// next file; links in a loop, an unreadable folder and files removed meanwhile
// do not keep it from ending.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "FileTypeStore.h"
#include "TestEnvironment.h"
#include "filetypemgr/FolderTypeScan.h"

namespace {

using sxtest::RuleText;

const QByteArray kText = "plain words in a file that any reader takes as text\n";

class FolderTypeScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sxtest::SetUpFileTypeStore());
        sxtest::StoreFileTypes({{".txt"}});
        m_tree = sxtest::MakeTempDir("scan");
    }
    void Write(const QString& name, const QByteArray& bytes) {
        ASSERT_TRUE(sxtest::WriteFile(m_tree + "/" + name, bytes));
    }

    QString m_tree;
};

TEST_F(FolderTypeScanTest, ProposesEachReadableNewTypeOnceWithItsCount) {
    for (const char* name : {"a.one", "b.one", "sub/c.one", "d.two", "tiny.thr", "noext"}) {
        Write(name, QByteArray(name) == "tiny.thr" ? QByteArray("ab") : kText);
    }
    CFolderTypeScan scan(m_tree, {}, {}, {});
    QSignalSpy proposed(&scan, &CFolderTypeScan::proposed);
    scan.Run();
    ASSERT_EQ(proposed.size(), 2);
    QStringList types;
    for (int i = 0; i < proposed.size(); ++i) {
        types << proposed[i][0].toString();
        EXPECT_EQ(proposed[i][1].toString(), m_tree);
        EXPECT_EQ(proposed[i][2].toInt(), i + 1);
    }
    types.sort();
    EXPECT_EQ(types, QStringList({".one", ".two"}));
    EXPECT_TRUE(scan.ChangedAnything());
}

TEST_F(FolderTypeScanTest, OnlyAFileOverFiveHundredTwelveBytesWithoutTextMarksItsType) {
    const struct {
        int size;
        bool unparsable;
    } cases[] = {{500, false}, {600, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        m_tree = sxtest::MakeTempDir("scan");
        Write("blob.bnq", sxtest::Binary(c.size));
        CFolderTypeScan scan(m_tree, {}, {}, {});
        QSignalSpy unparsable(&scan, &CFolderTypeScan::unparsableFound);
        QSignalSpy proposed(&scan, &CFolderTypeScan::proposed);
        scan.Run();
        EXPECT_EQ(unparsable.size(), c.unparsable ? 1 : 0);
        EXPECT_TRUE(proposed.isEmpty());
        EXPECT_EQ(scan.ChangedAnything(), false);
    }
    // Once marked, later files of the type are not tested: a readable one is skipped.
    CFolderTypeScan scan(m_tree, {}, {}, {".BNQ"});
    Write("text.bnq", kText);
    QSignalSpy proposed(&scan, &CFolderTypeScan::proposed);
    scan.Run();
    EXPECT_TRUE(proposed.isEmpty());
}

TEST_F(FolderTypeScanTest, ListedTypesLetTheFolderIn) {
    const QString parent = QFileInfo(m_tree).path();
    const struct {
        const char* name;
        QString rule;     // null: the type has no rule
        QString widened;  // null: the rule stays
        bool reported;
    } cases[] = {
        {"type 1 without the folder", RuleText(1, {"/nonexistent-x"}),
         RuleText(1, {"/nonexistent-x", m_tree}), false},
        {"type 1 with an ancestor", RuleText(1, {parent}), QString(), false},
        {"type 2 excluding the folder", RuleText(2, {"/nonexistent-x", m_tree + "/"}),
         RuleText(2, {"/nonexistent-x"}), false},
        {"type 2 excluding an ancestor", RuleText(2, {parent}), QString(), true},
        {"type 0", RuleText(0, {}), QString(), false},
        {"a rule that does not read", "<not a rule", QString(), false},
        {"no rule", QString(), RuleText(1, {m_tree}), false},
    };
    Write("a.txt", kText);
    Write("b.txt", kText);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QMap<QString, QString> rules;
        if (!c.rule.isNull()) {
            rules.insert(".txt", c.rule);
        }
        CFolderTypeScan scan(m_tree, {{".txt", 4}}, rules, {});
        QSignalSpy states(&scan, &CFolderTypeScan::stateSet);
        QSignalSpy replaced(&scan, &CFolderTypeScan::ruleReplaced);
        QSignalSpy reported(&scan, &CFolderTypeScan::stillExcluded);
        QSignalSpy proposed(&scan, &CFolderTypeScan::proposed);
        scan.Run();
        ASSERT_EQ(states.size(), 1);
        EXPECT_EQ(states[0][1].toInt(), 3);
        ASSERT_EQ(replaced.size(), c.widened.isNull() ? 0 : 1);
        if (!c.widened.isNull()) {
            EXPECT_EQ(replaced[0][1].toString(), c.widened);
        }
        EXPECT_EQ(reported.size(), c.reported ? 1 : 0);
        EXPECT_TRUE(proposed.isEmpty());
    }
}

TEST_F(FolderTypeScanTest, AScanThatFindsNothingSaysSo) {
    Write("empty/none", kText);
    CFolderTypeScan scan(m_tree, {{".txt", 3}}, {{".txt", RuleText(0, {})}}, {});
    scan.Run();
    EXPECT_FALSE(scan.ChangedAnything());
}

TEST_F(FolderTypeScanTest, AStopEndsTheScanBeforeItsNextFile) {
    for (int i = 0; i < 20; ++i) {
        Write(QString("f%1.t%1").arg(i), kText);
    }
    CFolderTypeScan scan(m_tree, {}, {}, {});
    QObject::connect(&scan, &CFolderTypeScan::proposed, [&scan] { scan.Stop(); });
    QSignalSpy proposed(&scan, &CFolderTypeScan::proposed);
    scan.Run();
    EXPECT_EQ(proposed.size(), 1);
}

TEST_F(FolderTypeScanTest, LinkLoopsUnreadableFoldersAndVanishingFilesDoNotStopIt) {
    Write("loop/a.lka", kText);
    ASSERT_TRUE(QFile::link(m_tree + "/loop", m_tree + "/loop/again"));
    Write("closed/b.lkb", kText);
    QFile::setPermissions(m_tree + "/closed", QFileDevice::Permissions());
    for (int i = 0; i < 10; ++i) {
        Write(QString("gone/g%1.lg%1").arg(i), kText);
    }
    CFolderTypeScan scan(m_tree, {}, {}, {});
    // The first proposal removes every other file of the tree.
    QObject::connect(&scan, &CFolderTypeScan::proposed,
                     [this] { QDir(m_tree + "/gone").removeRecursively(); });
    QSignalSpy proposed(&scan, &CFolderTypeScan::proposed);
    scan.Run();
    QFile::setPermissions(m_tree + "/closed",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_GE(proposed.size(), 1);
    EXPECT_LE(proposed.size(), geteuid() == 0 ? 3 : 2);
}

}  // namespace
