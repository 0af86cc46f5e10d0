// File types as a new user manages them: the real sxgui (which installs and
// starts the real sxservice) on an Xvfb display over a folder below the build
// folder that holds texts and files of the type ".xyz", which no rule indexes
// yet. In the file-type manager (tool menu, index submenu, first entry) the user
// adds ".xyz" from one of those files as a sample, keeps the rule the edit dialog
// shows (every folder but the system ones) and presses OK; the window asks the
// service to index again, and a search finds the ".xyz" files. Removing the type
// again and OK: they are no longer found. The keyboard and the mouse are the
// user's hands; the screen goes to build/screenshots/filetypes-e2e/ after each step.
#include <gtest/gtest.h>

#include <QString>

#include "GuiE2ETest.h"
#include "SdkCount.h"
#include "TestEnvironment.h"

namespace {

constexpr char kTextWord[] = "lighthouse";
constexpr char kTypeWord[] = "zebrawood";
// The tool menu's title in the menu bar of the 1120 by 800 window.
constexpr int kToolMenuX = 198;
constexpr int kToolMenuY = 12;
// The manager opens centred on the window: its OK button and its list's first row.
constexpr int kManagerOkX = 735;
constexpr int kManagerOkY = 560;
constexpr int kManagerRowX = 345;
constexpr int kManagerRowY = 214;

class FileTypesE2ETest : public sxtest::GuiE2ETest {
protected:
    FileTypesE2ETest() : GuiE2ETest(QStringLiteral("filetypes-e2e")) {}

    // Opens the file-type manager and gives it the keyboard: the tool menu, Down to
    // the index submenu (its sixth entry), Right into it, Return on its first entry.
    bool OpenManager() {
        const QStringList known = m_hands.OtherWindows(Pid());
        return m_hands.Focus() && m_hands.Click(kToolMenuX, kToolMenuY) &&
               m_hands.Keys({"Down", "Down", "Down", "Down", "Down", "Down", "Right", "Return"}) &&
               m_hands.FocusNewWindow(Pid(), known, sxtest::kE2EStepMs, &m_manager);
    }
    // Keys in the window that opens after keys in the one that has the keyboard.
    bool NextWindow(const QStringList& keys, QString* id = nullptr) {
        const QStringList known = m_hands.OtherWindows(Pid());
        return m_hands.Keys(keys) && m_hands.FocusNewWindow(Pid(), known, sxtest::kE2EStepMs, id);
    }
    // The manager's OK clicked, then the window's box that says the rules went to
    // the service.
    bool PressOk() {
        return m_hands.Click(kManagerOkX, kManagerOkY) &&
               m_hands.AnswerBox(Pid(), sxtest::kE2EStepMs);
    }
    qint64 Pid() const { return m_gui->processId(); }
    bool Found(int count) {
        return sxtest::WaitUntil(
            [&] { return sxtest::SdkSearchCount(m_port, kTypeWord, m_tree) == count; },
            sxtest::kE2EIndexMs);
    }

    QString m_manager;
};

TEST_F(FileTypesE2ETest, ATypeAddedFromASampleFileIsIndexedAndRemovedAgain) {
    SX_E2E_ON_DISPLAY();
    const QByteArray typeText =
        "zebrawood planks for the old harbour boat: a sample of the type, long enough for "
        "the manager to test it (at least 80 bytes)\n";
    // The sync that drops a removed type's files runs only on an index of more than
    // ten files: the tree brings enough of its own, whatever else the machine holds.
    QList<QPair<QString, QByteArray>> documents{{"notes.txt", "the lighthouse keeper"},
                                                {"sample.xyz", typeText},
                                                {"sub/second.xyz", typeText}};
    for (int i = 0; i < 10; ++i) {
        documents.append({QString("log/day%1.txt").arg(i), "tide tables and weather"});
    }
    ASSERT_NO_FATAL_FAILURE(WriteDocuments(documents));
    ASSERT_NO_FATAL_FAILURE(StartGui());
    ASSERT_TRUE(m_hands.FindWindow(m_gui->processId(), sxtest::kE2EStepMs));
    ASSERT_TRUE(WaitForIndex(kTextWord, 1)) << DataRootLog().toStdString();
    ASSERT_TRUE(AnswerStartBoxes()) << DataRootLog().toStdString();
    EXPECT_EQ(sxtest::SdkSearchCount(m_port, kTypeWord, m_tree), 0);
    Step("01-loaded");

    // The manager; Add's menu (Space on the focused Add button), its second entry's
    // submenu, its first entry: a sample file, typed as a whole path.
    ASSERT_TRUE(OpenManager());
    Step("02-manager");
    QString files;
    ASSERT_TRUE(NextWindow({"space", "Down", "Down", "Right", "Return"}, &files));
    ASSERT_TRUE(m_hands.Type(m_tree + "/sample.xyz"));
    Step("03-sample-file");
    // The edit dialog of the new type follows: its OK has the focus.
    const QStringList known = m_hands.OtherWindows(Pid()) << files;
    ASSERT_TRUE(m_hands.Keys({"Return"}));
    ASSERT_TRUE(m_hands.FocusNewWindow(Pid(), known, sxtest::kE2EStepMs));
    Step("04-edit-dialog");
    ASSERT_TRUE(m_hands.Keys({"Return"}));
    Step("05-added");
    ASSERT_TRUE(PressOk());
    EXPECT_TRUE(Found(2)) << DataRootLog().right(4000).toStdString();
    Step("06-indexed");

    // Removed again: a click into the list, End to its last row (".xyz" sorts
    // after every stored type), Delete, then OK.
    ASSERT_TRUE(OpenManager());
    ASSERT_TRUE(m_hands.Click(kManagerRowX, kManagerRowY));
    ASSERT_TRUE(m_hands.Keys({"End"}));
    ASSERT_TRUE(m_hands.Keys({"Delete"}));
    Step("07-removed");
    ASSERT_TRUE(PressOk());
    EXPECT_TRUE(Found(0)) << DataRootLog().right(4000).toStdString();
    // Quitting as a search of a typed word starts.
    ASSERT_TRUE(m_hands.Focus() && m_hands.Keys({"ctrl+f"}) && m_hands.Type(kTextWord));
    EXPECT_TRUE(QuitCleanly()) << DataRootLog().right(4000).toStdString();
}

}  // namespace
