// The search manager over real indexes of test volumes: loading, which indexes a
// window search reaches for each kind of folder (everything, relative, short and
// long absolute, a volume loaded on demand), the texts and the end of searches
// that cannot run, and many searches replacing one another.
#include <gtest/gtest.h>

#include "FrontVolumes.h"
#include "TestEnvironment.h"
#include "front/SearchRelay.h"
#include "library/LibraryFile.h"

#include <QFile>

namespace {

using sxtest::Docs;

// Runs a real CSearchMgr over two small indexed volumes, alpha and beta, built anew for each test.
// Volumes added before StartManager are met by loading; one added later can only come in through a
// search. The tests then search and read rows, texts and statuses from m_ui. Searches end
// asynchronously, so their results are read only after SearchAndWait or WaitFinished has returned.
class SearchMgrTest : public sxtest::FrontVolumesTest {
protected:
    void SetUp() override {
        FrontVolumesTest::SetUp();
        // The word "report" is in two of alpha's three files and in both of beta's, and
        // "quarterly" in a1.txt alone; the expected names and counts below rest on this.
        m_alpha = AddVolume("alpha", {{"docs/a1.txt", "quarterly report alpha"},
                                      {"top/a2.txt", "report on top"},
                                      {"docs/a3.txt", "nothing here"}});
        m_beta = AddVolume("beta", {{"docs/b1.txt", "report beta"}, {"misc/b2.txt", "report"}});
    }

    QString m_alpha;
    QString m_beta;
};

TEST_F(SearchMgrTest, LoadingOpensEveryIndexedVolumeAndEndsWithTheReadyText) {
    AddBareVolume("bare");  // accepted, but no index yet: no damage, nothing reset
    CSearchMgr& mgr = StartManager();
    EXPECT_EQ(mgr.DriveIndexes().Snapshot().keys(), (QStringList{m_alpha, m_beta}));
    EXPECT_EQ(m_ui.LastText().id, kTextIndexReady);
    EXPECT_EQ(m_window->m_asked, 1) << "no service runs: the window is asked";
    for (const auto& shown : m_window->m_shown) {
        EXPECT_NE(shown.first, kTextLoadInvalidInstall);
    }
}

TEST_F(SearchMgrTest, TheFolderChoosesIndexesAndFilter) {
    StartManager();
    // Created after loading, so the "*" cases must not find g1.txt. Its own case has to stay last,
    // because that search loads the index and leaves it in the map, as the final check shows.
    const QString gamma = AddVolume("gamma", {{"deep/g1.txt", "report gamma"}});
    // With alpha mounted at "/", the short folders "/" and "/tm" lead to alpha alone. "/tm" still
    // finds docs/a1.txt, which shows that a short folder is not applied as a path filter.
    MountAt(m_alpha, "/");
    struct Case {
        QString dir;
        QStringList expected;
    };
    const Case kCases[] = {
        {"*.*", {"docs/a1.txt", "docs/b1.txt", "misc/b2.txt", "top/a2.txt"}},
        {"*", {"docs/a1.txt", "docs/b1.txt", "misc/b2.txt", "top/a2.txt"}},
        {"/", {"docs/a1.txt", "top/a2.txt"}},    // short: the whole volume
        {"/tm", {"docs/a1.txt", "top/a2.txt"}},  // up to 3 characters
        {m_alpha + "/top", {"top/a2.txt"}},      // long: a folder filter
        {m_beta + "/docs", {"docs/b1.txt"}},
        {gamma + "/deep", {"deep/g1.txt"}},  // loaded on demand
    };
    for (const Case& c : kCases) {
        SearchAndWait("report", c.dir);
        EXPECT_EQ(NamesOf(m_ui.Ids()), c.expected) << c.dir.toStdString();
        EXPECT_EQ(m_ui.LastText().id, kTextSearchDone) << c.dir.toStdString();
        // The first argument of the closing text is the total over all searched indexes, for
        // example 2 + 2 = 4 for "*".
        EXPECT_EQ(m_ui.LastText().args.first().toInt(), c.expected.size());
    }
    EXPECT_TRUE(m_mgr->DriveIndexes().Contains(gamma));
}

TEST_F(SearchMgrTest, TheProgrammingInterfaceIsServedByTheVolumeOfItsFolderOrFile) {
    StartManager();
    constexpr qint64 kLatest = 9007199254740991;
    QVariantMap data;
    EXPECT_EQ(m_mgr->SearchV3(data, "report", m_alpha, "*", 0, kLatest), 0);
    // Only alpha's a1.txt and a2.txt count; beta's matches stay out.
    EXPECT_EQ(data["output"].toMap()["count"].toInt(), 2);
    EXPECT_EQ(m_mgr->SearchV3(data, "report", "/no/such/volume", "*", 0, kLatest), 1);

    // A file is found by the manager's own path lookup.
    SearchAndWait("quarterly", "*");
    // An assertion, because the next line dereferences the first element of the set.
    ASSERT_EQ(m_ui.Ids().size(), 1);
    const qint64 fileId = *m_ui.Ids().cbegin();
    EXPECT_EQ(m_mgr->GetFragmentV3(data, fileId, "quarterly"), 0);
    EXPECT_TRUE(data["output"].toMap()["text"].toString().contains("quarterly"));
    // An id that no index holds gives 1, the same result as an unknown folder.
    EXPECT_EQ(m_mgr->GetFragmentV3(data, fileId + 1000000, "quarterly"), 1);
}

TEST_F(SearchMgrTest, ARelativeFolderFiltersEveryIndex) {
    StartManager();
    // A relative filter keeps the paths that end in it, on every volume.
    SearchAndWait("report", "1.txt");
    // top/a2.txt and misc/b2.txt contain the word too, but their paths do not end in "1.txt".
    EXPECT_EQ(NamesOf(m_ui.Ids()), (QStringList{"docs/a1.txt", "docs/b1.txt"}));
}

TEST_F(SearchMgrTest, SearchesThatCannotRunStillEndWithStatusZero) {
    const QString bare = AddBareVolume("bare");
    // Removed before the manager starts, so that the library search further down has no library to
    // find.
    QFile::remove(LibraryFilePath());
    StartManager();

    SearchAndWait("report", bare + "/folder");
    // The text names the volume whose index could not be loaded, not the folder that was searched.
    EXPECT_EQ(m_ui.LastText(), (UiText{kTextIndexLoadFailed, {bare}}));

    m_ui.Clear();
    m_mgr->SearchLibrary(4242, "report", "*", "*", SEARCH_PHRASE, false, nullptr);
    ASSERT_TRUE(m_ui.WaitFinished());
    UiText noLibrary;
    // The expected text comes from the mapping for code 9, so a change of its wording does not
    // break this test.
    ASSERT_TRUE(SearchDoneText(9, noLibrary));
    EXPECT_EQ(m_ui.LastText(), noLibrary);
}

TEST_F(SearchMgrTest, WithoutAnyIndexASearchEndsAtOnce) {
    // Takes alpha and beta away before loading, which leaves one volume without an index.
    m_volumes.clear();
    AddBareVolume("only-bare");
    StartManager();
    SearchAndWait("report", "*");
    EXPECT_EQ(m_ui.LastText().id, kTextSearchDone);
    EXPECT_EQ(m_ui.LastText().args.first(), "0");
}

TEST_F(SearchMgrTest, IndexLoadingStatesBecomeStatusTexts) {
    StartManager();
    struct Case {
        int status;
        qint32 text;
    };
    const Case kCases[] = {
        {0, kTextIndexLoading}, {1, kTextIndexLoaded}, {2, kTextIndexLoadFailed}};
    for (const Case& c : kCases) {
        m_mgr->OnIndexStatus("/dev/sdb1", c.status);
        EXPECT_EQ(m_ui.LastText(), (UiText{c.text, {"/dev/sdb1"}})) << c.status;
    }
    m_ui.Clear();
    // Neither status 3 nor a search result of 0 has a text of its own.
    m_mgr->OnIndexStatus("/dev/sdb1", 3);
    m_mgr->OnSearchDone(0);
    EXPECT_TRUE(m_ui.Texts().isEmpty());
}

TEST_F(SearchMgrTest, ReplacedSearchesLeaveNoOldRowOrCount) {
    Docs docs;
    // i % 4 spreads 40 files over four words: "common" is in all 40 and "word3" in 10 of them, the
    // number expected at the end.
    for (int i = 0; i < 40; ++i) {
        docs.append({QString("many/d%1.txt").arg(i), QString("common word%1 filler").arg(i % 4)});
    }
    AddVolume("many", docs);
    StartManager();
    const QStringList patterns = {"common", "word0", "word1", "word2", "word3", "report"};
    for (int i = 0; i < 200; ++i) {
        // The window empties its list and status before each new search.
        m_ui.Clear();
        // Not waited for, so a search can be replaced while it is still running or reporting.
        m_mgr->Search(patterns[i % patterns.size()], "*", "*", "*", SEARCH_PHRASE, false);
    }
    m_ui.Clear();
    m_mgr->Search("word3", "*", "*", "*", SEARCH_PHRASE, false);
    ASSERT_TRUE(m_ui.WaitFinished());
    EXPECT_EQ(m_ui.Ids().size(), 10);
    // Ids is a set and would hide a row delivered twice, so the row count is checked as well.
    EXPECT_EQ(m_ui.RowCount(), 10) << "no row of an older search";
    // The elapsed time cannot be predicted; it is taken from the text itself, which leaves the id
    // and the count to compare.
    EXPECT_EQ(m_ui.LastText(), (UiText{kTextSearchDone, {"10", m_ui.LastText().args.value(1)}}));
    EXPECT_EQ(m_ui.Statuses(), QList<quint32>{0});
    // Counts shown on the way may be partial, but above 10 they must come from another search,
    // such as the 40 of "common".
    for (const UiText& text : m_ui.Texts()) {
        if (text.id == kTextRowsSoFar || text.id == kTextRows || text.id == kTextManyRows) {
            EXPECT_LE(text.args.first().toInt(), 10) << "no count of an older search";
        }
    }
}

}  // namespace
