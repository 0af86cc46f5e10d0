// The hit list: groups with counted titles (a "+" when cut), equal groups only expanded again, row
// activation, plain-text copies and clearing the find groups.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "PreviewTestSetup.h"
#include "TestLanguagePack.h"
#include "preview/FileSearchResults.h"

namespace {

// Each test makes a pane of its own, fills it through AddHits and reads the tree back: a top-level
// item is a group, its children are the hits. The language is set before the first test, since the
// expected titles are put together with PackText.
class FileSearchResultsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sxtest::UseTestLanguage(); }

    // The ranges come from the index: hit 0 is 0 to 3, hit 1 is 10 to 13. A reported range
    // therefore names its row, and two calls with the same snippets give equal hits.
    static QList<CFileElementInfo::Hit> Hits(const QStringList& snippets) {
        QList<CFileElementInfo::Hit> hits;
        for (int i = 0; i < snippets.size(); ++i) {
            CFileElementInfo::Hit hit;
            hit.start = 10 * i;
            hit.end = 10 * i + 3;
            hit.snippet = snippets.at(i);
            hits << hit;
        }
        return hits;
    }
};

TEST_F(FileSearchResultsTest, GroupsAreTitledWithTheirCountAndEqualOnesOnlyExpand) {
    CFileSearchResults pane;
    const auto two = Hits({"a <b>x</b> b", "c"});
    pane.AddHits("x", true, &two);
    ASSERT_EQ(pane.topLevelItemCount(), 1);
    EXPECT_EQ(pane.topLevelItem(0)->text(0), "x (2 " + sxtest::PackText(1317) + ")");
    // Rows are numbered from 1, so the child at index 1 reads "2".
    EXPECT_EQ(pane.topLevelItem(0)->child(1)->text(0), "2");

    const auto none = Hits({});
    pane.AddHits("y", true, &none);
    EXPECT_EQ(pane.topLevelItem(1)->text(0), "y (0 " + sxtest::PackText(1317) + ")");
    // Same label and same hits as the first group: no third group appears, and the first ends up
    // expanded while "y" is collapsed.
    pane.AddHits("x", true, &two);
    EXPECT_EQ(pane.topLevelItemCount(), 2);
    EXPECT_TRUE(pane.topLevelItem(0)->isExpanded());
    EXPECT_FALSE(pane.topLevelItem(1)->isExpanded());
    // The label alone does not make groups equal; "x" with other hits becomes a third group.
    const auto one = Hits({"z"});
    pane.AddHits("x", true, &one);
    EXPECT_EQ(pane.topLevelItemCount(), 3);

    pane.deleteEntry(pane.topLevelItem(0)->child(0));
    EXPECT_EQ(pane.topLevelItem(0)->childCount(), 1);
    // The title keeps the count from when the group was added, although one row is left.
    EXPECT_EQ(pane.topLevelItem(0)->text(0), "x (2 " + sxtest::PackText(1317) + ")");
}

TEST_F(FileSearchResultsTest, ACutGroupShowsAPlusAfterItsCountAndLabelsStayAsTyped) {
    CFileSearchResults pane;
    const auto two = Hits({"a", "b"});
    pane.AddHits("x", true, &two, true);
    EXPECT_EQ(pane.topLevelItem(0)->text(0), "x (2+ " + sxtest::PackText(1317) + ")");
    // The same hits uncut are another group; cut again, the first is only expanded.
    pane.AddHits("x", true, &two);
    EXPECT_EQ(pane.topLevelItem(1)->text(0), "x (2 " + sxtest::PackText(1317) + ")");
    pane.AddHits("x", true, &two, true);
    EXPECT_EQ(pane.topLevelItemCount(), 2);
    // A pattern that holds arg markers is shown as it was typed.
    pane.AddHits("%2 %1", true, &two);
    // Putting label and count in by chained arg() calls would fill the label's own markers, which
    // this pattern would show.
    EXPECT_EQ(pane.topLevelItem(2)->text(0), "%2 %1 (2 " + sxtest::PackText(1317) + ")");
}

TEST_F(FileSearchResultsTest, ActivatingAHitRowReportsItsRangeAndAGroupNothing) {
    CFileSearchResults pane;
    const auto two = Hits({"a", "b"});
    pane.AddHits("x", true, &two);
    QSignalSpy spy(&pane, &CFileElementInfo::hitActivated);
    pane.onItemActivated(pane.topLevelItem(0), 0);
    EXPECT_EQ(spy.count(), 0);
    pane.onItemActivated(pane.topLevelItem(0)->child(1), 1);
    ASSERT_EQ(spy.count(), 1);
    // Row index 1 was activated, so the range is 10 * 1 to 10 * 1 + 3.
    EXPECT_EQ(spy.at(0).at(0).toBool(), true);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 10);
    EXPECT_EQ(spy.at(0).at(2).toInt(), 13);
}

TEST_F(FileSearchResultsTest, CopyGivesTheTextAsReadNotItsMarkup) {
    CFileSearchResults pane;
    const auto hits = Hits({"a <b>x</b> b", "c", "1 &lt; 2 &amp; 3"});
    pane.AddHits("x", true, &hits);
    QTreeWidgetItem* group = pane.topLevelItem(0);
    // A group is copied as one line per hit, with number, tab and text; a single row gives its
    // text alone, with no number or line end.
    EXPECT_EQ(pane.CopyText(group), "1\ta x b\n2\tc\n3\t1 < 2 & 3\n");
    EXPECT_EQ(pane.CopyText(group->child(0)), "a x b");
}

TEST_F(FileSearchResultsTest, ClearingFindResultsKeepsTheFirstGroup) {
    CFileSearchResults pane;
    const auto hits = Hits({"a"});
    pane.AddHits("pattern", true, &hits);
    pane.AddHits("find1", true, &hits);
    pane.AddHits("find2", true, &hits);
    QSignalSpy spy(&pane, &CFileElementInfo::clearFindMarks);
    pane.ClearFindResults();
    ASSERT_EQ(pane.topLevelItemCount(), 1);
    // The role holds the bare label, without the count shown in the title.
    EXPECT_EQ(pane.topLevelItem(0)->data(0, kGroupLabelRole).toString(), "pattern");
    EXPECT_FALSE(pane.topLevelItem(0)->isExpanded());
    // One signal for the call, though two groups went. The second call finds nothing to remove and
    // still signals.
    EXPECT_EQ(spy.count(), 1);
    pane.ClearFindResults();
    EXPECT_EQ(pane.topLevelItemCount(), 1);
    EXPECT_EQ(spy.count(), 2);
}

}  // namespace
