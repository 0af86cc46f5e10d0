// The search program end to end, as a user meets it: the real sxgui (which
// installs and starts the real sxservice) on an Xvfb display, xdotool as the
// hands. In a data root, service name and HTTP port of the test's own, over a
// folder of text documents the test writes: the window loads (the index is
// waited for), a typed word + Return searches, the filter panel opens, a typed
// folder + Return searches that folder; each search's hit count (the program's
// search-end log line) is the number of fixture files holding the word (in that
// folder) and equals the count of the program's HTTP programming interface for
// the same pattern and folder; Escape as a search starts quits the program, which
// ends by itself with 0. The screen is saved after each step to
// build/screenshots/e2e/.
//
// The test runs itself again under `xvfb-run -a` (GuiE2ETest); it is skipped,
// saying why, only where xvfb-run or xdotool is missing.
#include <gtest/gtest.h>

#include <QString>

#include "GuiE2ETest.h"
#include "SdkCount.h"

namespace {

constexpr char kWord[] = "harbour";
constexpr int kFolderBoxX = 276;
constexpr int kFolderBoxY = 113;

// The fixture folder: (relative path, text); "harbour" is in five files, two of
// them in "sub".
const char* const kDocuments[][2] = {
    {"harbour-notes.txt", "the harbour lights and the lantern"},
    {"letter.txt", "a letter about the harbour master"},
    {"recipe.txt", "bread flour water salt"},
    {"trip.txt", "boats in the harbour at dawn"},
    {"sub/log.txt", "harbour log of the old ferry"},
    {"sub/map.txt", "map of the harbour and the meadow"},
    {"sub/plain.txt", "nothing to find here"},
};

class SearchWindowE2ETest : public sxtest::GuiE2ETest {
protected:
    SearchWindowE2ETest() : GuiE2ETest(QStringLiteral("e2e")) {}
};

TEST_F(SearchWindowE2ETest, TypedSearchesMatchTheProgrammingInterfaceCounts) {
    SX_E2E_ON_DISPLAY();
    QList<QPair<QString, QByteArray>> documents;
    for (const auto& doc : kDocuments) {
        documents << qMakePair(QString(doc[0]), QByteArray(doc[1]));
    }
    ASSERT_NO_FATAL_FAILURE(WriteDocuments(documents));
    ASSERT_NO_FATAL_FAILURE(StartGui());
    ASSERT_TRUE(m_hands.FindWindow(m_gui->processId(), sxtest::kE2EStepMs));
    Step("01-started");

    ASSERT_TRUE(WaitForIndex(kWord, 5)) << DataRootLog().toStdString();
    ASSERT_TRUE(AnswerStartBoxes()) << DataRootLog().toStdString();
    Step("02-loaded");

    // A word typed into the search box, then Return.
    const int before = SearchEndCounts().size();
    ASSERT_TRUE(m_hands.Focus());
    ASSERT_TRUE(m_hands.Keys({"ctrl+f"}));
    ASSERT_TRUE(m_hands.Type(kWord));
    ASSERT_TRUE(m_hands.Keys({"Return"}));
    const int wordHits = NextSearchCount(before);
    Step("03-word-search");
    EXPECT_EQ(wordHits, 5) << DataRootLog().right(4000).toStdString();
    EXPECT_EQ(wordHits, sxtest::SdkSearchCount(m_port, kWord, "/"));

    // The filter panel: the search left the focus on the search button; the next
    // one is the filter button, which Space presses.
    ASSERT_TRUE(m_hands.Keys({"Tab", "space"}));
    Step("04-filter-panel");

    // The folder box, clicked (the preview's tabs lie in the focus chain, as many
    // as it shows), its text selected, a typed folder, then Return. The panel
    // opens under the search row: the box's place in the 1120 by 800 window.
    ASSERT_TRUE(m_hands.Click(kFolderBoxX, kFolderBoxY));
    ASSERT_TRUE(m_hands.Keys({"ctrl+a"}));
    const QString folder = m_tree + "/sub";
    ASSERT_TRUE(m_hands.Type(folder));
    ASSERT_TRUE(m_hands.Keys({"Return"}));
    const int folderHits = NextSearchCount(before + 1);
    Step("05-folder-search");
    EXPECT_EQ(folderHits, 2);
    EXPECT_EQ(folderHits, sxtest::SdkSearchCount(m_port, kWord, folder));

    // Quitting as a search starts (Return, then Escape).
    EXPECT_TRUE(QuitCleanly()) << DataRootLog().right(4000).toStdString();
    EXPECT_TRUE(DataRootLog().contains("Serlix quit."));
}

}  // namespace
