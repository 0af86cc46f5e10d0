// Searches over a real index written by the index writer: every search type with
// folder, name and extension filters and inverse matching finds exactly the
// expected files; loading, flushing, failures and the merge hand-shake of the
// volume handle.
#include "search/Search.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "SearchFixture.h"
#include "TestEnvironment.h"
#include "search/SearchPrivate.h"
#include "store/IdxSQLite3DB.h"
#include "store/IndexFormat.h"

namespace {

using sxtest::RecordingSearchCallBack;
using sxtest::SearchIndexTest;

// The names are chosen for the filters: "docsx" begins like "docs", and "100%_done" holds both
// LIKE wildcards. Four texts contain "orange", and only one of those also has "juice".
const QList<QPair<QString, QString>> kCorpus = {
    {"docs/report.txt", "Annual report of the orange company"},
    {"docs/notes.md", "Hello world, the quick brown fox"},
    {"docs/sub/plan.txt", "Quarterly plan: orange juice and apples"},
    {"docsx/extra.txt", "orange extra"},
    {"other/dog.txt", "The lazy dog sleeps; quick thinking"},
    {"other/cn.txt", QString::fromUtf8("中文搜索引擎")},
    {"other/100%_done.md", "percent orange"},
};

struct Case {
    const char* pattern;
    int type;
    const char* folder;  // below the volume; "*" for every folder
    const char* names;
    const char* exts;
    bool invert;
    QStringList expected;
};

TEST_F(SearchIndexTest, EachSearchTypeWithFiltersFindsExactlyTheExpectedFiles) {
    BuildIndex(kCorpus);
    const QStringList orange = {"docs/report.txt", "docs/sub/plan.txt", "docsx/extra.txt",
                                "other/100%_done.md"};
    // An inverted search returns the files that pass the filters but do not match the pattern.
    // Below "docs" there are three files, two with "orange", which leaves notes.md. The regular
    // expression "orange [a-z]+" needs a word after the blank, so "percent orange" drops out. The
    // name "1%0" would find 100%_done.md if % were a wildcard; taken literally it finds nothing.
    // "%2 orange" with the name "x%1" checks that placeholders in typed text are not filled in.
    const Case kCases[] = {
        {"orange", 0, "*", "*", "*", false, orange},
        {"ORANGE", 0, "*", "*", "*", false, orange},
        {"quar", 0, "*", "*", "*", false, {"docs/sub/plan.txt"}},
        {"quick brown", 1, "*", "*", "*", false, {"docs/notes.md"}},
        {"brown quick", 1, "*", "*", "*", false, {}},
        {"orange & apples", 2, "*", "*", "*", false, {"docs/sub/plan.txt"}},
        {"orange | dog", 2, "*", "*", "*", false, orange + QStringList{"other/dog.txt"}},
        {"orange !juice",
         2,
         "*",
         "*",
         "*",
         false,
         {"docs/report.txt", "docsx/extra.txt", "other/100%_done.md"}},
        {"quick +2 fox", 2, "*", "*", "*", false, {"docs/notes.md"}},
        {"(orange | dog) & quick", 2, "*", "*", "*", false, {"other/dog.txt"}},
        {"orange [a-z]+",
         4,
         "*",
         "*",
         "*",
         false,
         {"docs/report.txt", "docs/sub/plan.txt", "docsx/extra.txt"}},
        {"ORANGE", 4, "*", "*", "*", false, {}},
        {"搜索", 0, "*", "*", "*", false, {"other/cn.txt"}},
        // A folder covers whole path components: "docs" is not "docsx".
        {"orange", 0, "docs", "*", "*", false, {"docs/report.txt", "docs/sub/plan.txt"}},
        {"orange", 4, "docs", "*", "*", false, {"docs/report.txt", "docs/sub/plan.txt"}},
        {"orange", 0, "*", "plan", "*", false, {"docs/sub/plan.txt"}},
        {"orange", 0, "*", "100%", "*", false, {"other/100%_done.md"}},
        {"orange", 0, "*", "1%0", "*", false, {}},
        {"quick", 0, "*", "*", "md", false, {"docs/notes.md"}},
        {"quick", 0, "*", "*", "txt;doc", false, {"other/dog.txt"}},
        {"orange", 0, "docs", "*", "*", true, {"docs/notes.md"}},
        {"orange", 0, "*", "*", "txt", true, {"other/cn.txt", "other/dog.txt"}},
        {"orange", 4, "*", "*", "md", true, {"docs/notes.md"}},
        {"orange", 2, "other", "*", "*", true, {"other/cn.txt", "other/dog.txt"}},
        // Request text never reshapes a statement.
        {"orange", 0, "*", "*", "txt\") OR 1=1 --", false, {}},
        {"orange", 0, "*", "*", "txt','md", false, {}},
        {"orange' OR '1'='1", 1, "*", "*", "*", false, {}},
        {"%2 orange", 0, "*", "x%1", "*", false, {}},
    };
    for (const Case& c : kCases) {
        // "*" has to reach the search unchanged; PathOf would turn it into a folder of the volume.
        const QString folder = QString(c.folder) == "*" ? QString("*") : PathOf(c.folder);
        const QString pattern = QString::fromUtf8(c.pattern);
        EXPECT_EQ(Find(pattern, c.type, folder, c.names, c.exts, c.invert), c.expected)
            << c.pattern << " type " << c.type << " folder " << c.folder << " names " << c.names
            << " exts " << c.exts << " invert " << c.invert;
    }
}

TEST_F(SearchIndexTest, LoadReportsItsStatusAndTheRootVolumeHasAnEmptyName) {
    BuildIndex({{"a.txt", "alpha"}});
    // Status 0 comes first and 1 follows a successful load. BuildIndex has already loaded the
    // volume by now.
    EXPECT_EQ(m_owner.Statuses(), (QList<int>{0, 1}));
    EXPECT_EQ(Search().GetDrive(), m_volume);
    EXPECT_EQ(Search().GetIndexFile(), IndexFile());
    EXPECT_EQ(Search().Private()->fileCount, 1);
    EXPECT_TRUE(Search().Flush());
    EXPECT_EQ(Find("alpha", 0), QStringList{"a.txt"});

    // A callback of its own keeps this volume's statuses apart from those m_owner has recorded.
    RecordingSearchCallBack owner;
    CSearch root("/", m_indexDir, &owner);
    // The file is named after the volume, and for "/" nothing is left in front of the suffix.
    EXPECT_EQ(root.GetIndexFile(), m_indexDir + "/.sxi");
    EXPECT_FALSE(root.Load());  // no such file: false and no status
    EXPECT_TRUE(owner.Statuses().isEmpty());
    EXPECT_FALSE(root.Flush());
}

TEST_F(SearchIndexTest, AnUnreadableIndexFailsToLoadWithStatusTwo) {
    BuildIndex({{"a.txt", "alpha"}});
    // The fixture's own volume lets go of the index before its file is replaced.
    m_search->Close();
    ASSERT_TRUE(RemoveIndexFiles(IndexFile()));
    // A run of x bytes lacks the header of an SQLite database. The file exists, so loading starts
    // with status 0 and then fails with 2, whereas a missing file gives no status.
    ASSERT_TRUE(sxtest::WriteFile(IndexFile(), QByteArray(8192, 'x')));
    RecordingSearchCallBack owner;
    CSearch broken(m_volume, m_indexDir, &owner);
    EXPECT_FALSE(broken.Load());
    EXPECT_EQ(owner.Statuses(), (QList<int>{0, 2}));
}

TEST_F(SearchIndexTest, AFailingSearchStillReportsCountZeroAndTheEnd) {
    BuildIndex({{"a.txt", "alpha"}});
    {
        // Another program breaks the index under the open volume: every search
        // statement fails now.
        CIdxSQLite3DB writer;
        OpenIndexDatabase(writer, IndexFile(), false, false);
        writer.ExecSql("DROP TABLE FileText");
    }
    // Covers a prefix, an operator and a regular expression search, each plain and inverted. A
    // failed statement reports a count of zero, not the "done" status of a syntax error.
    for (int type : {0, 2, 4}) {
        for (bool invert : {false, true}) {
            RecordingSearchCallBack callback;
            Search().Search("alpha", "*", "*", "txt", type, invert, &callback);
            ASSERT_TRUE(callback.WaitFinished());
            EXPECT_EQ(callback.Events(), (QStringList{"count 0", "end"})) << type << invert;
        }
    }
    // The index file is deleted: the flush fails and closes the volume, whose
    // searches then end at once.
    ASSERT_TRUE(RemoveIndexFiles(IndexFile()));
    EXPECT_FALSE(Search().Flush());
    RecordingSearchCallBack closed;
    Search().Search("alpha", "*", "*", "*", 0, false, &closed);
    // There is no wait here: on a closed volume both events have been delivered by the time Search
    // returns.
    EXPECT_EQ(closed.Events(), (QStringList{"count 0", "end"}));
}

TEST_F(SearchIndexTest, MergeHandShakeRefusesWhileBusyAndIsALeaseWithADeadline) {
    BuildIndex({{"a.txt", "alpha"}});
    EXPECT_TRUE(Search().FinishMergeIdx());  // nothing to finish
    // From here until FinishMergeIdx the volume has given up its index, and a second request is
    // refused instead of being nested.
    ASSERT_TRUE(Search().TryMergeIdx());
    EXPECT_FALSE(Search().TryMergeIdx());  // already given up
    // While merging: searches end empty at once, flushes fail without waiting.
    RecordingSearchCallBack during;
    Search().Search("alpha", "*", "*", "*", 0, false, &during);
    EXPECT_EQ(during.Events(), (QStringList{"count 0", "end"}));
    EXPECT_FALSE(Search().Flush());
    EXPECT_TRUE(Search().FinishMergeIdx());
    EXPECT_EQ(Find("alpha", 0), QStringList{"a.txt"});

    // A merge that never finishes: the index is taken back after the lease.
    Search().Private()->SetMergeLease(50);
    ASSERT_TRUE(Search().TryMergeIdx());
    // Flush fails for as long as the lease lasts, so its first success, without any
    // FinishMergeIdx, shows that the volume has taken the index back.
    ASSERT_TRUE(sxtest::WaitUntil([this] { return Search().Flush(); }, 5000));
    EXPECT_EQ(Find("alpha", 0), QStringList{"a.txt"});
}

TEST_F(SearchIndexTest, MergeIsRefusedWhileASearchRuns) {
    QList<QPair<QString, QString>> docs;
    for (int i = 0; i < 200; ++i) {
        docs.append({QString("f%1.txt").arg(i), "common"});
    }
    BuildIndex(docs);
    RecordingSearchCallBack callback;
    // Must be set before the search starts, or the batch could pass before the test gets to hold
    // it.
    callback.HoldNextBatch();
    Search().Search("common", "*", "*", "*", 0, false, &callback);
    // Once this succeeds the search is stopped inside its callback, so the refusal below does not
    // depend on timing. The timeout turns a search that never delivers into a failure instead of a
    // hang.
    ASSERT_TRUE(callback.m_entered.tryAcquire(1, 20000));
    EXPECT_FALSE(Search().TryMergeIdx());
    callback.m_release.release();
    ASSERT_TRUE(callback.WaitFinished());
    // Polled because the end event may reach the callback a little before the volume counts the
    // search as over.
    ASSERT_TRUE(sxtest::WaitUntil([this] { return Search().TryMergeIdx(); }, 10000));
    EXPECT_TRUE(Search().FinishMergeIdx());
}

TEST_F(SearchIndexTest, AFileReplacedWithoutTheLeaseIsReadAnewAtFinish) {
    BuildIndex({{"a.txt", "alpha"}});
    // This search makes sure the volume has really read the old file before it is removed.
    ASSERT_EQ(Find("alpha", 0), QStringList{"a.txt"});
    // The service rebuilt the index while the volume refused to let go (a search
    // ran): the volume still reads the removed file until it is told.
    ASSERT_TRUE(RemoveIndexFiles(IndexFile()));
    CIndex& index = MakeIndex();
    ASSERT_TRUE(index.Open());
    const auto file = MakeDoc("b.txt", "beta");
    // Find translates ids to names through this map, and a document added by hand has to be
    // entered here.
    m_names.insert(file->GetFileId(), "b.txt");
    ASSERT_TRUE(index.AddFile(file, true));
    // The writer is closed first, so the volume opens a finished file.
    DestroyIndex();

    // No lease was taken, yet the call still makes the volume reopen its index. The searches after
    // it check both sides: the new document is found and the old one is gone.
    EXPECT_TRUE(Search().FinishMergeIdx());
    EXPECT_EQ(Find("beta", 0), QStringList{"b.txt"});
    EXPECT_EQ(Find("alpha", 0), QStringList{});
    QString path;
    EXPECT_TRUE(Search().GetFilePath(file->GetFileId(), path, true, true));
    EXPECT_EQ(path, PathOf("b.txt"));
}

TEST(SearchInitTest, WarmUpCreatesTheSegmentersOnceAndReturnsTrue) {
    // The second call covers the case where everything has been set up already; it has to report
    // success as well.
    EXPECT_TRUE(CSearch::Init());
    EXPECT_TRUE(CSearch::Init());
}

}  // namespace
