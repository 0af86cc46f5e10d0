// The index manager's life: one manager per user (a second process is refused and
// leaves the status block alone), requests refused until the pipeline runs, a full
// run over a test tree with its sync requests, and stops that leave nothing running.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTextCodec>

#include "ChildProcess.h"
#include "IndexMgrFixture.h"
#include "RawNamedFile.h"
#include "SharedDataRoot.h"
#include "StdoutCapture.h"
#include "TestEnvironment.h"
#include "host/InstanceLock.h"
#include "indexer/IndexProgress.h"
#include "indexer/Indexer.h"
#include "indexer/Watcher.h"
#include "rules/IndexRule.h"
#include "rules/IndexRuleMgr.h"
#include "settings/SettingAccess.h"
#include "store/IndexStat.h"

namespace {

constexpr char kChildEnv[] = "SX_TEST_INDEXMGR_CHILD";
constexpr char kRefusedLine[] = "Serlix indexer cannot run multiple instances per user.";
constexpr char kFilesLine[] = "IndexMgr and/update files by path ";
// A word of the status block that only a reset changes (bytes 32.. are unused).
constexpr int kMarkerWord = 100;
constexpr qint32 kMarker = 777;

using IndexMgrTest = IndexMgrFixture;

// Run in a child process (on the parent's data root) while the parent's manager
// holds the lock.
TEST(IndexMgrChild, SecondStart) {
    if (qEnvironmentVariable(kChildEnv) != "second-start") {
        GTEST_SKIP() << "runs as a child of SecondProcessIsRefusedAndLeavesTheStatusBlock";
    }
    ASSERT_TRUE(sxtest::AdoptParentDataRoot());
    sxtest::StdoutCapture out;
    CIndexMgr* mgr = CIndexMgr::Instance();
    EXPECT_FALSE(mgr->Start());
    EXPECT_EQ(out.LinesContaining(kRefusedLine).size(), 1);
    EXPECT_FALSE(mgr->isRunning());
    EXPECT_FALSE(CInstanceLock::IsHeld());
}

TEST_F(IndexMgrTest, SecondProcessIsRefusedAndLeavesTheStatusBlock) {
    UseNoDrives();
    ASSERT_TRUE(StartManager());
    CIndexStat stat(IndexStatKindIndex);
    stat.Data()[kMarkerWord] = kMarker;

    QProcessEnvironment env = sxtest::ParentDataRootEnv();
    env.insert(kChildEnv, "second-start");
    auto child = sxtest::StartSelf("IndexMgrChild.SecondStart", env);
    EXPECT_TRUE(sxtest::FinishedWell(*child));

    EXPECT_EQ(stat.Data()[kMarkerWord], kMarker);
    QFile lockFile(CInstanceLock::Path());
    ASSERT_TRUE(lockFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(lockFile.readLine().trimmed(), QByteArray::number(qint64(::getpid())));
}

TEST_F(IndexMgrTest, RequestsBeforeThePipelineRunsAreRefused) {
    CIndexStat stat(IndexStatKindIndex);
    stat.Data()[kMarkerWord] = kMarker;
    sxtest::StdoutCapture out;
    CIndexMgrTestAccess access = Access();  // the manager exists, not started
    EXPECT_FALSE(Mgr()->IsReady());
    EXPECT_FALSE(access.SyncIndex());
    EXPECT_FALSE(Mgr()->IsIndexDrive(m_drive));
    Mgr()->SyncIndexByFiles({m_root + "/missing.txt"});
    Mgr()->SyncIndexByPath(m_root);
    Mgr()->SyncIndexAsync();
    ASSERT_TRUE(sxtest::WaitUntil([&] { return access.RunningSyncThreads() == 0; }));
    EXPECT_TRUE(out.LinesContaining(kFilesLine).isEmpty());
    EXPECT_EQ(stat.Data()[kMarkerWord], kMarker);  // constructing resets nothing
    Mgr()->Stop();
    EXPECT_FALSE(Mgr()->isRunning());
    EXPECT_FALSE(Mgr()->Start());  // a stopped manager does not start again
}

TEST_F(IndexMgrTest, RequestsMadeWhileThePipelineStartsWaitForIt) {
    const QString a = MakeFile("docs/a.txt", "alpha text");
    UseTree();
    sxtest::StdoutCapture out;
    ASSERT_TRUE(Mgr()->Start());
    // The manager thread runs at idle priority: the pipeline is still starting.
    Mgr()->SyncIndexByFiles({a});
    Mgr()->SyncIndexByPath(m_root);
    ASSERT_TRUE(
        sxtest::WaitUntil([&] { return out.LinesContaining(kFilesLine).size() == 1; }, 30000));
    EXPECT_TRUE(Mgr()->IsReady());
    EXPECT_TRUE(out.LinesContaining("sync refused").isEmpty());
    EXPECT_TRUE(sxtest::WaitUntil([&] { return IndexedPaths().contains(a); }, 30000));
}

TEST_F(IndexMgrTest, AFolderRequestShowsARenewFromTheMomentItIsTaken) {
    MakeFile("docs/a.txt", "alpha text");
    UseTree();
    ASSERT_TRUE(StartManager());
    CIndexStat stat(IndexStatKindIndex);
    const IndexStatBlock* block = stat.Block();
    ASSERT_TRUE(sxtest::WaitUntil([&] { return block->nRenewState == IndexStatDone; }, 30000));
    const int before = block->nRenewCount;

    // Taken, not yet walked: whatever ends before the walk has begun cannot look
    // like the end of this request.
    Mgr()->SyncIndexByPath(m_root + "/docs");
    EXPECT_EQ(block->nRenewState, IndexStatWorking);
    EXPECT_TRUE(sxtest::WaitUntil([&] { return block->nRenewState == IndexStatDone; }, 30000));
    EXPECT_EQ(block->nRenewCount, before + 1);
}

TEST_F(IndexMgrTest, RunIndexesTheTreeAndServesSyncRequests) {
    const QString a = MakeFile("docs/a.txt", "alpha text");
    const QString b = MakeFile("docs/sub/b.txt", "beta text");
    UseTree();
    ASSERT_TRUE(StartManager());
    EXPECT_EQ(CIndexStat(IndexStatKindIndex).Block()->nState, IndexStatWorking);
    ASSERT_TRUE(sxtest::WaitUntil([&] { return IndexedPaths() == QSet<QString>{a, b}; }, 30000));

    EXPECT_TRUE(Mgr()->IsIndexDrive(m_drive));
    ASSERT_NE(m_drive.toUpper(), m_drive);
    EXPECT_FALSE(Mgr()->IsIndexDrive(m_drive.toUpper()));
    EXPECT_FALSE(Mgr()->IsIndexDrive(m_drive + "x"));

    // Files: one added, one too small, one gone, and a folder.
    const QString late = MakeFile("docs/late.txt", "delta text");
    const QString tiny = MakeFile("docs/tiny.txt", "ab");
    ASSERT_TRUE(QFile::remove(a));
    sxtest::StdoutCapture out;
    Mgr()->SyncIndexByFiles({late, tiny, a, m_root + "/docs"});
    EXPECT_TRUE(sxtest::WaitUntil(
        [&] { return IndexedPaths().contains(late) && RemovedIds().contains(GetPathFileId(a)); },
        30000));
    ASSERT_TRUE(sxtest::WaitUntil([&] { return out.LinesContaining(kFilesLine).size() == 4; }));
    EXPECT_FALSE(IndexedPaths().contains(tiny));

    // A folder: its files are enumerated.
    const QString c = MakeFile("more/c.txt", "gamma text");
    Mgr()->SyncIndexByPath(m_root + "/more");
    EXPECT_TRUE(sxtest::WaitUntil([&] { return IndexedPaths().contains(c); }, 30000));

    CIndexMgrTestAccess access = Access();
    Mgr()->Stop();
    EXPECT_TRUE(Mgr()->isFinished());
    EXPECT_FALSE(Mgr()->IsReady());
    EXPECT_FALSE(access.Watcher()->isRunning());
    EXPECT_EQ(access.RunningSyncThreads(), 0);

    const QString after = MakeFile("docs/after.txt", "epsilon text");
    Mgr()->SyncIndexByFiles({after});
    EXPECT_FALSE(Mgr()->IsIndexDrive(m_drive));
    EXPECT_TRUE(access.WorkerIdle());
    EXPECT_EQ(out.LinesContaining(after).size(), 0);
}

// Request paths are judged and stored where they really are: ".." and a link
// out of the indexed folder reach nothing, a link into it indexes the real path.
TEST_F(IndexMgrTest, RequestsAreJudgedAndStoredByCanonicalPath) {
    const QString root = QFileInfo(m_root).canonicalFilePath();
    const QString good = MakeFile("ruled/good.txt", "good words");
    MakeFile("beyond/secret.txt", "secret words");
    ASSERT_TRUE(QFile::link(root + "/beyond", root + "/ruled/link"));
    ASSERT_TRUE(QFile::link(root + "/ruled", root + "/alias"));
    CIndexRule rule;
    rule.Set(IndexRuleInclude, {root + "/ruled"});
    ASSERT_TRUE(SetFileTypeRule(".txt", rule.ToXml()));
    CIndexRuleMgr::Instance()->Reload();
    UseTree();
    ASSERT_TRUE(StartManager());
    ASSERT_TRUE(sxtest::WaitUntil([&] { return IndexedPaths().contains(good); }, 30000));

    const QString late = MakeFile("ruled/late.txt", "late words");
    sxtest::StdoutCapture out;
    Mgr()->SyncIndexByFiles({root + "/ruled/../beyond/secret.txt", root + "/ruled/link/secret.txt",
                             root + "/alias/late.txt"});
    ASSERT_TRUE(sxtest::WaitUntil([&] { return IndexedPaths().contains(late); }, 30000));
    ASSERT_TRUE(sxtest::WaitUntil([&] { return out.LinesContaining(kFilesLine).size() == 3; }));

    // A folder request through a link: the real folder is walked.
    const QString more = MakeFile("ruled/more.txt", "more words");
    MakeFile("beyond/other.txt", "other words");
    Mgr()->SyncIndexByPath(root + "/ruled/link");
    Mgr()->SyncIndexByPath(root + "/alias");
    ASSERT_TRUE(sxtest::WaitUntil([&] { return IndexedPaths().contains(more); }, 30000));
    ASSERT_TRUE(sxtest::WaitUntil(
        [&] { return out.LinesContaining("Enum by Path end.").size() == 2; }, 30000));

    // A removal through "..": the stored canonical path is marked removed.
    ASSERT_TRUE(QFile::remove(good));
    Mgr()->SyncIndexByFiles({root + "/beyond/../ruled/good.txt"});
    EXPECT_TRUE(
        sxtest::WaitUntil([&] { return RemovedIds().contains(GetPathFileId(good)); }, 30000));
    // The index is the data root's, shared by the tests of one run: only the
    // paths this test made are looked at.
    for (const QString& path : IndexedPaths()) {
        EXPECT_FALSE(path.startsWith(root + "/beyond/") || path.contains("/link/") ||
                     path.startsWith(root + "/alias/"))
            << path.toStdString();
    }
}

// A file whose name is not valid UTF-8 is indexed under its decoded name beside
// the good files of its folder, and a file-stat sync finds it still there.
TEST_F(IndexMgrTest, FileWithInvalidUtf8NameIsIndexedUnderItsDecodedName) {
    ASSERT_EQ(QTextCodec::codecForLocale()->mibEnum(), 106) << "the names are decoded as UTF-8";
    const QString good = MakeFile("names/beside.txt", "good words");
    const QString decoded = sxtest::WriteRawNamedFile(
        QFile::encodeName(m_root) + "/names/bad\xff\xfe.txt", "bad words");
    ASSERT_FALSE(decoded.isEmpty());
    UseTree();
    ASSERT_TRUE(StartManager());
    ASSERT_TRUE(sxtest::WaitUntil(
        [&] { return IndexedPaths().contains(good) && IndexedPaths().contains(decoded); }, 30000));

    sxtest::StdoutCapture out;
    Access().Indexer()->SyncFileStat(true, m_root);
    EXPECT_FALSE(out.LinesContaining("Sync file stat end.").isEmpty());
    for (const QString& line : out.LinesContaining("Remove file")) {
        EXPECT_FALSE(line.contains(decoded) || line.contains(good)) << line.toStdString();
    }
}

TEST_F(IndexMgrTest, StopRightAfterStartEndsEverything) {
    for (int i = 0; i < 20; ++i) {
        MakeFile(QStringLiteral("docs/f%1.txt").arg(i), "some text");
    }
    UseTree();
    ASSERT_TRUE(Mgr()->Start());
    Mgr()->Stop();
    EXPECT_TRUE(Mgr()->isFinished());
    EXPECT_FALSE(Mgr()->IsReady());
    CIndexMgrTestAccess access = Access();
    if (access.Watcher() != nullptr) {
        EXPECT_FALSE(access.Watcher()->isRunning());
    }
    EXPECT_EQ(access.RunningSyncThreads(), 0);
    EXPECT_TRUE(CInstanceLock::IsHeld());  // held until the process ends
}

TEST_F(IndexMgrTest, FullSyncWhileIdleReloadsAndStartsTheDeferredFileStatSync) {
    SX_RUN_IN_OWN_PROCESS();
    UseNoDrives();
    qputenv("SX_INDEXER_STATUS_MS", "50");
    // Far longer than the test: only the stop can end the wait.
    CIndexMgrTestAccess::SetDeferredSyncMs(3600 * 1000);
    ASSERT_TRUE(StartManager());
    ASSERT_TRUE(sxtest::WaitUntil([] { return CIndexProgress::Instance()->IsFinished(); }));
    sxtest::StdoutCapture out;
    Mgr()->SyncIndexAsync();
    ASSERT_TRUE(sxtest::WaitUntil(
        [&] { return !out.LinesContaining("IndexMgr sync index rule.").isEmpty(); }));
    EXPECT_TRUE(
        sxtest::WaitUntil([&] { return !out.LinesContaining("Enumer ReloadCfg").isEmpty(); }));
    // The deferred file-stat sync waits; a stop cuts the wait short.
    ASSERT_TRUE(
        sxtest::WaitUntil([&] { return !out.LinesContaining("Watcher reload config").isEmpty(); }));
    ASSERT_TRUE(sxtest::WaitUntil([&] { return Access().RunningSyncThreads() == 1; }));
    CIndexMgrTestAccess access = Access();
    Mgr()->Stop();
    EXPECT_EQ(access.RunningSyncThreads(), 0);
    EXPECT_TRUE(out.LinesContaining("Sync file stat begin.").isEmpty());
}

}  // namespace
