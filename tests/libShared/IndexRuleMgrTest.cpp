// Rule manager on a real settings store in the test's data root and on injected
// volumes: indexed devices, pruning prefixes, per-file answers, and IncludeFolder
// storing the widened rules and reloading.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "ChildProcess.h"
#include "SettingsStoreProbe.h"
#include "core/AppPath.h"
#include "rules/IndexRuleMgr.h"
#include "settings/SettingAccess.h"

namespace {

// Three volumes: the root file system, a data disk and a separate /home.
const QList<SRuleVolume> kVolumes = {
    {"/", "/dev/root"}, {"/media/disk", "/dev/disk"}, {"/home", "/dev/home"}};

// The device of the volume whose root covers path most closely.
QString FakePathDevice(const QString& path) {
    // The longest matching root wins: "/home/user" matches "/" and "/home" and gives /dev/home,
    // while "/media/other" matches only "/" and gives /dev/root. A path under no root gives an
    // empty device.
    QString device;
    int best = -1;
    for (const SRuleVolume& volume : kVolumes) {
        if (IsPathPrefix(volume.qstrRootPath, path) && volume.qstrRootPath.size() > best) {
            best = volume.qstrRootPath.size();
            device = volume.qstrDevice;
        }
    }
    return device;
}

// Goes through Set, so the paths are trimmed, sorted and freed of duplicates before they become
// text.
QString RuleText(int type, const QStringList& paths) {
    CIndexRule rule;
    rule.Set(type, paths);
    return rule.ToXml();
}

// The result of FromXml is not checked. An unreadable text leaves the fresh rule as it was, of
// type IndexRuleAll with no paths, so callers that expect particular paths still notice.
CIndexRule StoredRule(const QString& ext) {
    CIndexRule rule;
    rule.FromXml(GetFileTypeRule(ext));
    return rule;
}

class IndexRuleMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        SX_RUN_IN_OWN_PROCESS();
        // Installed before a test first reloads the manager, so device answers rest on kVolumes
        // and not on what the machine has mounted. It also undoes a source that an earlier test
        // put in.
        CIndexRuleMgr::SetVolumeSource({[] { return kVolumes; }, FakePathDevice});
        InitSettings();
        GetFileTypeList(m_exts, false, false);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests never index into a
        // list that came back nearly empty.
        ASSERT_GE(m_exts.size(), 3);
    }

    void TearDown() override {
        // The manager is released before the settings store it takes its rules from, and the files
        // are deleted only once both are gone.
        CSingleton<CIndexRuleMgr>::Instance()->Release();
        ReleaseSettings();
        // The next test starts from the default rules, whatever ran before it.
        for (const char* suffix : {"", "-journal", "-wal", "-shm", ".rules"}) {
            // SQLite can leave journal, wal and shm files beside a database. They go with the
            // store so that a new one does not meet stale companions. For a name that does not
            // exist, remove just returns false, which is ignored.
            QFile::remove(sxtest::StorePath() + suffix);
        }
    }

    // Leaves only these file types indexed (the others get state 5).
    void KeepOnly(const QStringList& exts) {
        for (const QString& ext : qAsConst(m_exts)) {
            if (!exts.contains(ext)) {
                SetFileTypeStat(ext, 5);
            }
        }
    }

    // A failed assertion here leaves only this helper; the calling test records the failure and
    // runs on. The former rules are replaced, so default exclusions such as "/tmp" are gone unless
    // paths names them again.
    void SetAllRules(int type, const QStringList& paths) {
        for (const QString& ext : qAsConst(m_exts)) {
            ASSERT_TRUE(SetFileTypeRule(ext, RuleText(type, paths)));
        }
    }

    // Tests write rules straight to the store, behind the manager's back, so it has to reload
    // before it can be asked. Call this after the last rule change, not before.
    static CIndexRuleMgr* Mgr() {
        CIndexRuleMgr* mgr = CSingleton<CIndexRuleMgr>::Instance();
        mgr->Reload();
        return mgr;
    }

    // Devices come out in the order of kVolumes, so the expected lists must name them in that
    // order.
    static QStringList IndexedDevices(CIndexRuleMgr* mgr) {
        QStringList devices;
        for (const SRuleVolume& volume : kVolumes) {
            if (mgr->IsVolumeIndexed(volume.qstrDevice)) {
                devices.append(volume.qstrDevice);
            }
        }
        return devices;
    }

    QStringList m_exts;
};

const QStringList kAllDevices = {"/dev/root", "/dev/disk", "/dev/home"};

TEST_F(IndexRuleMgrTest, DefaultRulesIndexEveryVolume) {
    CIndexRuleMgr* mgr = Mgr();
    EXPECT_EQ(IndexedDevices(mgr), kAllDevices);
    // An empty device name counts as indexed while rules are present, whereas a named device that
    // belongs to no volume does not.
    EXPECT_TRUE(mgr->IsVolumeIndexed(""));
    EXPECT_FALSE(mgr->IsVolumeIndexed("/dev/unknown"));
}

TEST_F(IndexRuleMgrTest, VolumeExcludedByEveryTypeIsNotIndexed) {
    // A trailing separator or an ancestor of the root excludes the volume as well.
    for (const char* listed : {"/media/disk", "/media/disk/", "/MEDIA", "/media"}) {
        // "/tmp" lies on the root volume but does not cover its root, so /dev/root stays indexed.
        // Only a path at or above a volume's root takes the volume out.
        SetAllRules(IndexRuleExclude, {"/tmp", listed});
        EXPECT_EQ(IndexedDevices(Mgr()), QStringList({"/dev/root", "/dev/home"})) << listed;
    }
    // One file type that still indexes the disk keeps it.
    ASSERT_TRUE(SetFileTypeRule(m_exts.first(), RuleText(IndexRuleExclude, {"/tmp"})));
    EXPECT_EQ(IndexedDevices(Mgr()), kAllDevices);
}

// "/" is an ancestor of every root in kVolumes, so the device list ends up empty and even an
// ordinary home folder is pruned.
TEST_F(IndexRuleMgrTest, RulesExcludingEveryVolumeIndexNone) {
    SetAllRules(IndexRuleExclude, {"/"});
    CIndexRuleMgr* mgr = Mgr();
    EXPECT_TRUE(IndexedDevices(mgr).isEmpty());
    EXPECT_FALSE(mgr->IsPathIncluded("/home/user"));
}

TEST_F(IndexRuleMgrTest, IncludeOnlyRulesIndexTheVolumesTheyReach) {
    // The path lies below the disk's root, so the volume is picked as the one that holds the
    // folder; the root volume is not drawn in.
    SetAllRules(IndexRuleInclude, {"/media/disk/docs"});
    EXPECT_EQ(IndexedDevices(Mgr()), QStringList({"/dev/disk"}));

    // "/media" lies on the root volume and covers the disk's root.
    SetAllRules(IndexRuleInclude, {"/media"});
    EXPECT_EQ(IndexedDevices(Mgr()), QStringList({"/dev/root", "/dev/disk"}));

    SetAllRules(IndexRuleAll, {});
    EXPECT_EQ(IndexedDevices(Mgr()), kAllDevices);
}

// One file type's rule against the rules of all the others: a type-0 rule among
// type-1 rules does not widen them to every volume; only type-2 rules, or no
// volume reached at all, do.
TEST_F(IndexRuleMgrTest, IndexedVolumesFollowTheMixOfRuleTypes) {
    struct Case {
        const char* name;
        int firstType;
        QStringList firstPaths;
        int othersType;
        QStringList othersPaths;
        QStringList expected;
    };
    // The last row is the least obvious: the disk is expected although one type excludes it and
    // the others include only home, because a single exclude rule widens the answer to all
    // volumes. In the row of one IndexRuleNone among IndexRuleAll rules no volume is reached,
    // which widens it as well.
    const Case kCases[] = {
        {"one all, others include disk",
         IndexRuleAll,
         {},
         IndexRuleInclude,
         {"/media/disk/docs"},
         {"/dev/disk"}},
        {"one all, others include /media",
         IndexRuleAll,
         {},
         IndexRuleInclude,
         {"/media"},
         {"/dev/root", "/dev/disk"}},
        {"one include home, others all",
         IndexRuleInclude,
         {"/home/user"},
         IndexRuleAll,
         {},
         {"/dev/home"}},
        {"one include, others none",
         IndexRuleInclude,
         {"/home/user"},
         IndexRuleNone,
         {},
         {"/dev/home"}},
        {"only all", IndexRuleAll, {}, IndexRuleAll, {}, kAllDevices},
        {"one none, others all", IndexRuleNone, {}, IndexRuleAll, {}, kAllDevices},
        {"one exclude, others all", IndexRuleExclude, {"/tmp"}, IndexRuleAll, {}, kAllDevices},
        {"one exclude disk, others include home",
         IndexRuleExclude,
         {"/media/disk"},
         IndexRuleInclude,
         {"/home/user"},
         kAllDevices},
    };
    for (const Case& c : kCases) {
        // This writes the first type's rule too, and the next line overwrites it, so the order
        // matters. Rewriting all types also keeps the previous row's rules out of this one.
        SetAllRules(c.othersType, c.othersPaths);
        ASSERT_TRUE(SetFileTypeRule(m_exts.first(), RuleText(c.firstType, c.firstPaths)));
        EXPECT_EQ(IndexedDevices(Mgr()), c.expected) << c.name;
    }
}

TEST_F(IndexRuleMgrTest, NoMountedVolumeIndexesNoDevice) {
    // Replaces the source set in SetUp; the reload inside Mgr then picks up the empty list.
    CIndexRuleMgr::SetVolumeSource({[] { return QList<SRuleVolume>(); }, FakePathDevice});
    CIndexRuleMgr* mgr = Mgr();
    EXPECT_TRUE(IndexedDevices(mgr).isEmpty());
    EXPECT_TRUE(mgr->IsVolumeIndexed(""));
}

TEST_F(IndexRuleMgrTest, PruningSkipsWhatEveryTypeExcludes) {
    CIndexRuleMgr* mgr = Mgr();
    struct Case {
        const char* dir;
        bool expected;
    };
    // Prefixes end at whole components, so "/usr/tmpfiles" and "/devel" are walked although
    // "/usr/tmp" and "/dev" are excluded. "/dev/../home/x" is resolved to "/home/x" before it is
    // matched; compared as plain text it would be pruned.
    const Case kCases[] = {
        {"/usr/tmp", false},     {"/usr/tmp/", false}, {"/usr/tmp/sub", false},
        {"/usr/tmpfiles", true}, {"/devel", true},     {"/dev/../home/x", true},
        {"/home/user", true},    {"/", true},          {"/boot/efi", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(mgr->IsPathIncluded(c.dir), c.expected) << c.dir;
    }
}

TEST_F(IndexRuleMgrTest, NoPruningWithOneFileTypeOnly) {
    // "/usr/tmp" is on the default exclude list, so the positive answer below comes from having a
    // single type left and not from its rule.
    KeepOnly({m_exts.first()});
    EXPECT_TRUE(Mgr()->IsPathIncluded("/usr/tmp"));
}

TEST_F(IndexRuleMgrTest, NoPruningWhenATypeIndexesEveryPath) {
    // Pruning needs agreement among the types. One type that wants every path is enough to keep
    // the walk going into folders the others exclude.
    ASSERT_TRUE(SetFileTypeRule(m_exts.first(), RuleText(IndexRuleAll, {})));
    EXPECT_TRUE(Mgr()->IsPathIncluded("/usr/tmp"));
}

TEST_F(IndexRuleMgrTest, PruningKeepsIncludedFoldersAndTheirAncestors) {
    ASSERT_TRUE(SetFileTypeRule(m_exts.first(), RuleText(IndexRuleInclude, {"/tmp/keep"})));
    CIndexRuleMgr* mgr = Mgr();
    EXPECT_TRUE(mgr->IsPathIncluded("/tmp/keep/x"));
    // "/tmp" itself is neither included by the first type nor wanted by the others, but the walk
    // has to pass through it to reach "/tmp/keep". Its sibling "/tmp/other" leads nowhere and is
    // pruned.
    EXPECT_TRUE(mgr->IsPathIncluded("/tmp"));
    EXPECT_FALSE(mgr->IsPathIncluded("/tmp/other"));
}

TEST_F(IndexRuleMgrTest, PruningSkipsVolumesNotIndexed) {
    SetAllRules(IndexRuleExclude, {"/media/disk"});
    CIndexRuleMgr* mgr = Mgr();
    EXPECT_FALSE(mgr->IsPathIncluded("/media/disk/docs"));
    // "/media/other" belongs to the root volume, as no longer root covers it, so excluding the
    // disk next to it has no effect.
    EXPECT_TRUE(mgr->IsPathIncluded("/media/other"));
}

TEST_F(IndexRuleMgrTest, AnswersPerFileType) {
    const QString limited = m_exts.at(0);
    const QString none = m_exts.at(1);
    const QString excluded = m_exts.at(2);
    ASSERT_TRUE(SetFileTypeRule(limited, RuleText(IndexRuleInclude, {"/home/docs"})));
    ASSERT_TRUE(SetFileTypeRule(none, RuleText(IndexRuleNone, {})));
    // This rule would cover "/home/a", so the negative answers further down can only come from the
    // state set on the next line.
    ASSERT_TRUE(SetFileTypeRule(excluded, RuleText(IndexRuleInclude, {"/home"})));
    SetFileTypeStat(excluded, 5);
    CIndexRuleMgr* mgr = Mgr();

    EXPECT_TRUE(mgr->IsFileIndexed(limited, "/home/docs/a"));
    // The type is found with or without the first character of its stored name, and the folder is
    // matched without regard to case.
    EXPECT_TRUE(mgr->IsFileIndexed(limited.mid(1), "/HOME/Docs/a"));
    EXPECT_FALSE(mgr->IsFileIndexed(limited, "/home/docsx/a"));
    EXPECT_TRUE(mgr->IsExtensionLimited(limited));
    EXPECT_TRUE(mgr->IsExtensionLimited(limited.mid(1)));

    EXPECT_FALSE(mgr->IsFileIndexed(none, "/home/a"));
    EXPECT_TRUE(mgr->IsExtensionLimited(none));

    // Left out of indexing: never indexed, never limited.
    EXPECT_FALSE(mgr->IsFileIndexed(excluded, "/home/a"));
    EXPECT_FALSE(mgr->IsExtensionLimited(excluded));

    const QString plain = m_exts.at(3);
    EXPECT_TRUE(mgr->IsFileIndexed(plain, "/home/a"));
    EXPECT_FALSE(mgr->IsFileIndexed(plain, "/tmp/a"));
    // An exclude rule alone does not make a type limited; in this test the include and none rules
    // do.
    EXPECT_FALSE(mgr->IsExtensionLimited(plain));

    EXPECT_FALSE(mgr->IsFileIndexed("", "/home/a"));
    EXPECT_FALSE(mgr->IsFileIndexed(".nosuchtype", "/home/a"));
    EXPECT_FALSE(mgr->IsExtensionLimited(""));
}

TEST_F(IndexRuleMgrTest, UnreadableRuleIndexesEveryPath) {
    // The store accepts the text without parsing it. Under the default rule "/tmp/a" would be
    // refused, so the positive answer shows that an unreadable rule falls back to every path.
    // Rules that are missing altogether do the opposite and index nothing.
    ASSERT_TRUE(SetFileTypeRule(m_exts.first(), "garbage"));
    EXPECT_TRUE(Mgr()->IsFileIndexed(m_exts.first(), "/tmp/a"));
}

TEST_F(IndexRuleMgrTest, MissingRulesWalkWatchAndIndexNothing) {
    struct Case {
        const char* label;
        std::function<void()> loseRules;
    };
    const Case kCases[] = {
        // A store re-created without any readable rule.
        {"rules marked lost",
         [] { sxtest::Exec("INSERT INTO Settings VALUES('IndexRulesLost', '1')"); }},
        // A store whose file cannot be loaded at start.
        {"store not loaded",
         [] {
             ReleaseSettings();
             QFile::remove(sxtest::StorePath());
             // A directory at the store's path cannot be opened as a database. The file has to be
             // removed first, because mkpath cannot create a directory where a file stands.
             QDir().mkpath(sxtest::StorePath());
             InitSettings();
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        c.loseRules();
        CIndexRuleMgr* mgr = Mgr();
        EXPECT_TRUE(mgr->AreRulesMissing());
        EXPECT_EQ(IndexedDevices(mgr), QStringList());
        // The empty device name, accepted as long as there are rules, is refused here too, so a
        // volume without a known device is not indexed by accident.
        EXPECT_FALSE(mgr->IsVolumeIndexed(""));
        for (const char* dir : {"/", "/home", "/media/disk/docs"}) {
            EXPECT_FALSE(mgr->IsPathIncluded(dir)) << dir;
            EXPECT_FALSE(mgr->IsFolderIndexed(dir)) << dir;
        }
        EXPECT_FALSE(mgr->IsFileIndexed(m_exts.first(), "/home/a"));
        EXPECT_FALSE(mgr->IsExtensionLimited(m_exts.first()));
    }
    // Setting a rule again puts the rules in force.
    ASSERT_TRUE(QDir(sxtest::StorePath()).removeRecursively());
    ReleaseSettings();
    InitSettings();
    sxtest::Exec("INSERT INTO Settings VALUES('IndexRulesLost', '1')");
    ASSERT_TRUE(Mgr()->AreRulesMissing());
    ASSERT_TRUE(SetFileTypeRule(m_exts.first(), RuleText(IndexRuleInclude, {"/home/docs"})));
    CIndexRuleMgr* mgr = Mgr();
    EXPECT_FALSE(mgr->AreRulesMissing());
    EXPECT_TRUE(mgr->IsPathIncluded("/home/docs/x"));
    EXPECT_TRUE(mgr->IsFileIndexed(m_exts.first(), "/home/docs/a"));
}

TEST_F(IndexRuleMgrTest, IncludeFolderStoresWidenedRulesAndReloads) {
    const QString limited = m_exts.first();
    ASSERT_TRUE(SetFileTypeRule(limited, RuleText(IndexRuleInclude, {"/home"})));
    CIndexRuleMgr* mgr = Mgr();
    ASSERT_FALSE(mgr->IsFileIndexed(m_exts.last(), "/tmp/work/a"));

    ASSERT_TRUE(mgr->IncludeFolder("/tmp/work"));

    // An include rule gains the folder with a trailing separator and keeps its old path.
    EXPECT_EQ(StoredRule(limited).GetPaths(), QStringList({"/home", "/tmp/work/"}));
    for (const QString& ext : m_exts.mid(1)) {
        // An exclude rule is widened by dropping the covering entry, not by adding an exception.
        // Including "/tmp/work" therefore opens the rest of "/tmp" for these types as well, while
        // unrelated entries such as "/dev" stay.
        EXPECT_FALSE(StoredRule(ext).GetPaths().contains("/tmp")) << ext.toStdString();
        EXPECT_TRUE(StoredRule(ext).GetPaths().contains("/dev")) << ext.toStdString();
    }
    // The manager sees the new rules without an explicit reload.
    EXPECT_TRUE(mgr->IsFileIndexed(limited, "/tmp/work/a"));
    EXPECT_TRUE(mgr->IsFileIndexed(m_exts.last(), "/tmp/work/a"));
    EXPECT_TRUE(mgr->IsPathIncluded("/tmp/work"));

    // A folder every rule already covers leaves the stored texts alone.
    const QString before = GetFileTypeRule(limited);
    ASSERT_TRUE(mgr->IncludeFolder("/home/user"));
    EXPECT_EQ(GetFileTypeRule(limited), before);
}

TEST_F(IndexRuleMgrTest, ReleaseAndInstanceRebuild) {
    CSingleton<CIndexRuleMgr>::Instance()->Release();
    ASSERT_TRUE(SetFileTypeRule(m_exts.first(), RuleText(IndexRuleNone, {})));
    // Instance is called directly because Mgr would reload and hide the point: after Release, the
    // next use has to load the rules by itself, including the one stored in between.
    CIndexRuleMgr* mgr = CSingleton<CIndexRuleMgr>::Instance();
    EXPECT_FALSE(mgr->IsFileIndexed(m_exts.first(), "/home/a"));
}

}  // namespace
