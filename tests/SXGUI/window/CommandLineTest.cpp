// The search program's command line: the options read positionally (a value is
// never an option), the order of the actions, the search and folder arguments,
// "/di" on a real folder, the help box answered by the modal driver, and the
// hand-over to a running program's service with a recording window.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "ModalDriver.h"
#include "QtPrinters.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "TestLanguagePack.h"
#include "front/GuiRpcWindow.h"
#include "front/RpcServerGUI.h"
#include "settings/SettingAccess.h"
#include "window/CommandLine.h"
#include "window/CommandLineActions.h"
#include "window/CommandLineHelp.h"
#include "window/HandOver.h"
#include "window/IndexFileRemoval.h"

namespace {

// Puts a program name in front, as in a real argument list, where the options start at index 1.
QStringList Args(const QStringList& rest) {
    return QStringList{QStringLiteral("sxgui")} + rest;
}

// Records each action as one line; the hand-overs answer m_bReached.
class RecordingActions : public ICommandLineActions {
public:
    // Every override writes its arguments into one line, so a row of the table can check the
    // action and its values with a single string.
    void SetLanguage(uint number) override { m_calls << QStringLiteral("language %1").arg(number); }
    void SendUsageEvent(const QString& name) override { m_calls << "event " + name; }
    void DeleteIndexFiles() override { m_calls << QStringLiteral("delete"); }
    bool HandOverFolder(const QString& folder) override {
        m_calls << "folder " + folder;
        return m_bReached;
    }
    bool HandOverSearch(const QString& keywords, const QString& folder, const QString& name,
                        const QString& exts, int searchType) override {
        m_calls << QStringLiteral("search %1|%2|%3|%4|%5")
                       .arg(keywords, folder, name, exts, QString::number(searchType));
        return m_bReached;
    }
    void ShowHelp() override { m_calls << QStringLiteral("help"); }
    void EnableContextMenu() override { m_calls << QStringLiteral("enable entry"); }
    void DisableContextMenu() override { m_calls << QStringLiteral("disable entry"); }

    QStringList m_calls;
    // Stands for a running program that took the work. Set to false, both hand-overs report that
    // they reached nobody.
    bool m_bReached = true;
};

TEST(CommandLineTest, ActionsInTheirOrderWithPositionalValues) {
    // "/sp" without a folder falls back to this variable, which gives the row that expects "folder
    // /home/u/here".
    qputenv("PWD", "/home/u/here");
    struct Case {
        QStringList args;
        // True when the command line is dealt with and the program should end; false when it
        // should go on and open its window.
        bool ends;
        QString call;  // empty: no action
    };
    // Without "/st" the search type is 2, and a value that is not a number gives 0. Keywords are
    // trimmed, and blank ones lead to the help. A word after "/s" is its value even if it looks
    // like an option, so "/s /di" searches for "/di" and deletes nothing. Options are
    // case-sensitive, so "/S" is unknown and shows the help.
    const QList<Case> kCases = {
        {{}, false, {}},
        {{"/s", "report", "/d", "/home/u", "/e", "docx"}, true, "search report|/home/u||docx|2"},
        {{"/s", "report", "/st", "4"}, true, "search report||||4"},
        {{"/s", " report ", "/n", "a b", "/st", "x"}, true, "search report||a b||0"},
        {{"/s", "/di"}, true, "search /di||||2"},
        {{"/s", "/l", "12"}, true, "search /l||||2"},
        {{"/s", "/d", "x"}, true, "search /d||||2"},
        {{"/s"}, true, "help"},
        {{"/s", "  "}, true, "help"},
        {{"/n", "report"}, true, "help"},
        {{"/?"}, true, "help"},
        {{"whatever"}, true, "help"},
        {{"/l", "12"}, true, "language 12"},
        {{"/l", "abc"}, true, "language 0"},
        {{"/l"}, true, {}},
        {{"/g", "start"}, true, "event start"},
        {{"/g"}, true, {}},
        {{"/di"}, true, "delete"},
        {{"/ns", "/di"}, true, "delete"},
        {{"/sp", "/tmp/a b"}, true, "folder /tmp/a b"},
        {{"/sp"}, true, "folder /home/u/here"},
        {{"/ns", "/s", "report"}, false, {}},
        {{"/a"}, false, {}},
        {{"/se", "/sd"}, true, "enable entry"},
        {{"/sd"}, true, "disable entry"},
        {{"/S", "report"}, true, "help"},
    };
    for (const Case& c : kCases) {
        // A new recorder for each row, so that the calls of one row cannot hide a missing call in
        // the next.
        RecordingActions actions;
        EXPECT_EQ(RunCommandLineActions(Args(c.args), actions), c.ends)
            << c.args.join(' ').toStdString();
        // An empty call expects an empty list, not a list with one empty line, so a row without an
        // action fails if anything at all was called.
        const QStringList expected = c.call.isEmpty() ? QStringList() : QStringList{c.call};
        EXPECT_EQ(actions.m_calls, expected) << c.args.join(' ').toStdString();
        // Deleting the index and the context-menu entry run without a display.
        const bool console = c.call == "delete" || c.call.endsWith(" entry");
        EXPECT_EQ(IsConsoleAction(Args(c.args)), console) << c.args.join(' ').toStdString();
    }
}

TEST(CommandLineTest, AHandOverThatReachesNothingOpensAWindow) {
    RecordingActions actions;
    // The same arguments end the program in the table above. Here the hand-over fails, so the
    // result is false and the program opens its own window.
    actions.m_bReached = false;
    EXPECT_FALSE(RunCommandLineActions(Args({"/s", "report"}), actions));
    EXPECT_FALSE(RunCommandLineActions(Args({"/sp", "/tmp"}), actions));
    // Both hand-overs were tried once before giving up, and neither was followed by another action
    // such as the help.
    EXPECT_EQ(actions.m_calls.size(), 2);
}

TEST(CommandLineTest, SearchArgumentsKeepTheCallersDefaults) {
    // The start values are none that the parser would pick itself, so a value it overwrites
    // without being asked shows up.
    QString keywords, folder = "f", name = "n", exts = "e";
    int type = -1;
    // Without "/s" the call fails and leaves everything alone: the folder "x" was given, yet
    // folder is still "f".
    EXPECT_FALSE(ParseSearchArguments(Args({"/d", "x"}), keywords, folder, name, exts, type));
    EXPECT_EQ(folder, "f");
    EXPECT_TRUE(
        ParseSearchArguments(Args({"/s", "k", "/d", " x "}), keywords, folder, name, exts, type));
    EXPECT_EQ(keywords, "k");
    EXPECT_EQ(folder, " x ");  // taken as it stands
    EXPECT_EQ(name, "n");
    EXPECT_EQ(exts, "e");
    EXPECT_EQ(type, -1);
    // Only the first occurrence counts.
    EXPECT_TRUE(
        ParseSearchArguments(Args({"/s", "a", "/s", "b"}), keywords, folder, name, exts, type));
    EXPECT_EQ(keywords, "a");

    QString path = "kept";
    EXPECT_FALSE(ParseFolderArgument(Args({"/sp"}), path));
    EXPECT_EQ(path, "kept");
    // The word after "/sp" is taken as the folder even though it is also the name of an option.
    EXPECT_TRUE(ParseFolderArgument(Args({"/sp", "/s"}), path));
    EXPECT_EQ(path, "/s");
}

class IndexFileRemovalTest : public ::testing::Test {
protected:
    // Checks with EXPECT because the ASSERT macros return without a value and cannot be used in a
    // function that returns a path.
    QString Make(const QString& name) {
        const QString path = m_qstrDir + "/" + name;
        EXPECT_TRUE(sxtest::WriteFile(path, "x"));
        return path;
    }
    // Each test has its own fixture object and so a fresh folder from this initializer.
    QString m_qstrDir = sxtest::MakeTempDir(QStringLiteral("di"));
};

TEST_F(IndexFileRemovalTest, OnlyIndexFilesOfTheFolderGo) {
    // Endings match in any case, so 2.SXI goes as well. A .db file goes with a one-letter name
    // only: a.db and B.DB go, ab.db stays. An ending further inside the name does not count, so
    // 1.sxi.bak stays, and so does a matching file in a subfolder.
    const QStringList gone = {"1.sxi", "1.sxc", "1.sxi-shm", "2.SXI", "a.db", "B.DB"};
    const QStringList kept = {"ab.db", "notes.txt", "sub/3.sxi", "1.sxi.bak"};
    for (const QString& name : gone + kept) {
        Make(name);
    }
    const QString outside = sxtest::MakeTempDir(QStringLiteral("outside")) + "/9.sxi";
    ASSERT_TRUE(sxtest::WriteFile(outside, "x"));
    // The link has a matching name but points outside the folder. Neither the link nor its target
    // may go, and it is not counted below.
    ASSERT_TRUE(QFile::link(outside, m_qstrDir + "/link.sxi"));

    // The return value is the number of files deleted, here the six in gone.
    EXPECT_EQ(DeleteIndexFolderFiles(m_qstrDir), gone.size());
    for (const QString& name : gone) {
        EXPECT_FALSE(QFileInfo::exists(m_qstrDir + "/" + name)) << name.toStdString();
    }
    for (const QString& name : kept) {
        EXPECT_TRUE(QFileInfo::exists(m_qstrDir + "/" + name)) << name.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(outside));
    EXPECT_TRUE(QFileInfo(m_qstrDir + "/link.sxi").isSymLink());
}

TEST_F(IndexFileRemovalTest, AnEmptiedFolderGoesAndNoFolderMeansNothing) {
    Make("1.sxi");
    // The only file was an index file, so the folder itself goes too. In the test above the files
    // that are kept hold the folder in place.
    EXPECT_EQ(DeleteIndexFolderFiles(m_qstrDir), 1);
    EXPECT_FALSE(QFileInfo::exists(m_qstrDir));

    // An empty or relative setting would name the program's folder.
    const QString here = QDir::currentPath();
    // The working folder gets a file that would be deleted if an empty or relative path were
    // accepted. It is a temporary one, so even a failing test harms nothing else.
    ASSERT_TRUE(QDir::setCurrent(sxtest::MakeTempDir(QStringLiteral("cwd"))));
    ASSERT_TRUE(sxtest::WriteFile(QDir::currentPath() + "/1.sxi", "x"));
    EXPECT_EQ(DeleteIndexFolderFiles(QString()), 0);
    EXPECT_EQ(DeleteIndexFolderFiles(QStringLiteral(".")), 0);
    EXPECT_TRUE(QFileInfo::exists(QDir::currentPath() + "/1.sxi"));
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    QDir::setCurrent(here);
}

TEST(CommandLineHelpTest, TheBoxShowsItsTextsAndCloses) {
    const QString pack = sxtest::MakeTempDir(QStringLiteral("pack"));
    ASSERT_TRUE(sxtest::WriteTestLanguagePack(pack));
    // The variables are set before InitSettings and removed only after ReleaseSettings, so the
    // settings see the test's language pack for as long as they exist.
    qputenv("SX_LANGUAGE_DIR", pack.toUtf8());
    qputenv("SX_UI_LANGUAGES", "en-US");
    InitSettings();
    // The picture has to be taken before Accept, while the box is still on the screen.
    sxtest::ModalDriver driver([](QWidget* box) {
        sxtest::SaveScreenshot(box, QStringLiteral("sxwindow_tests"), QStringLiteral("help"));
        sxtest::ModalDriver::Accept(box);
    });
    ShowCommandLineHelp();
    ReleaseSettings();
    qunsetenv("SX_LANGUAGE_DIR");
    qunsetenv("SX_UI_LANGUAGES");
    ASSERT_EQ(driver.Records().size(), 1);
    const sxtest::ModalRecord& box = driver.Records().first();
    EXPECT_EQ(box.className, "QDialog");
    EXPECT_EQ(box.title, sxtest::PackText(1136));
    // The title's id comes first, followed by the texts of the box from top to bottom.
    EXPECT_EQ(box.textIds,
              QStringList({"1136", "1129", "1130", "1131", "1132", "1133", "1134", "1135"}));
    EXPECT_TRUE(box.text.contains("\t3 sxgui /s keywords /d D: /e docx")) << box.text.toStdString();
}

// The window side of a running program: records what it was asked.
class RecordingWindow : public IGuiRpcWindow {
public:
    bool SearchInFolder(const QString& path) override {
        m_calls << "folder " + path;
        return m_bAnswer;
    }
    bool SearchWithOptions(const QString& key, const QString& path, const QString& name,
                           const QString& exts, int type) override {
        m_calls << QStringLiteral("search %1|%2|%3|%4|%5")
                       .arg(key, path, name, exts, QString::number(type));
        return m_bAnswer;
    }
    bool ShowWindow() override {
        m_calls << QStringLiteral("show");
        return m_bAnswer;
    }
    void ShowMessageBox(int, const QStringList&) override {}

    QStringList m_calls;
    // What the window tells its caller, which is not the same as having been reached.
    bool m_bAnswer = true;
};

// Overrides only the two context-menu actions, so the hand-overs are the interface's own and
// really try to reach a running program.
class SilentActions : public ICommandLineActions {
public:
    void EnableContextMenu() override {}
    void DisableContextMenu() override {}
};

TEST(HandOverTest, ARunningProgramTakesTheWorkWhateverItAnswers) {
    // Checked before the server starts; otherwise a success further down could come from a program
    // that was already running.
    EXPECT_FALSE(HandOverToRunningInstance());  // nothing runs yet
    SilentActions actions;
    EXPECT_FALSE(RunCommandLineActions(Args({"/s", "report"}), actions));

    RecordingWindow window;
    // Declared after the window it points to, so the server is destroyed first and never calls a
    // window that is gone.
    CRpcServerGUI server(&window, CRpcServerGUI::MergeHandshake());
    ASSERT_TRUE(server.Start());
    EXPECT_TRUE(HandOverToRunningInstance());
    EXPECT_TRUE(RunCommandLineActions(
        Args({"/s", "report", "/d", "/home/u", "/e", "docx", "/st", "4"}), actions));
    window.m_bAnswer = false;  // counted once connected and sent
    EXPECT_TRUE(RunCommandLineActions(Args({"/sp", "/srv/x"}), actions));
    // "show" comes from the bare hand-over, the other two from the command lines. The name was not
    // given, so its place between the bars is empty.
    EXPECT_EQ(window.m_calls,
              QStringList({"show", "search report|/home/u||docx|4", "folder /srv/x"}));
}

}  // namespace
