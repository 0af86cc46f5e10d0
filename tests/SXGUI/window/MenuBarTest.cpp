// The window's menu bar as the file-menu builder makes it: file, edit and help
// menus in their order with their texts, shortcuts and toolbar buttons, the file
// actions switched together, New search starting this program with "/ns", the
// help entries' dialogs and the advanced search guide kept between openings.
// Screenshots of each menu and dialog, light and dark.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <memory>

#include "ModalDriver.h"
#include "Screenshot.h"
#include "WindowTestSetup.h"
#include "client/LocalServiceNames.h"
#include "filetypes/Theme.h"
#include "window/AdvSearchGuide.h"
#include "window/HelpMenu.h"
#include "window/NewWindowSearch.h"
#include "window/SXGUI.h"
#include "window/TreeWidget.h"

namespace {

// Builds a fresh window for each test and finds its menus and actions by object name, comparing
// texts as one list in which a separator shows as a bar, so order and grouping are checked
// together. The bracketed numbers are the texts of the test language pack, which must be in place
// before the window is built. Commands that open modal dialogs block until the dialog closes, so a
// ModalDriver is created before they are triggered. The theme and the program starter outlive the
// window and are put back at the end.
QStringList Texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions) {
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    }
    return texts;
}

class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sxtest::UseTestLanguagePack());
        QFile::remove(GuiSocketPath());
        m_window = std::make_unique<CSXGUI>(false);
        m_window->Init();
    }
    // The starter is static and its lambda refers to local variables of the test that set it.
    // Clearing it here also covers a test that stopped at a failed assertion.
    void TearDown() override { CNewWindowSearch::SetStarter(nullptr); }

    // Gives null for an unknown name, and most callers use the result unchecked, so a renamed menu
    // or action must be renamed here too.
    QMenu* Menu(const char* name) { return m_window->findChild<QMenu*>(name); }
    QAction* Action(const char* name) { return m_window->findChild<QAction*>(name); }

    std::unique_ptr<CSXGUI> m_window;
};

TEST_F(MenuBarTest, MenusComeInTheirOrderWithTheirEntries) {
    EXPECT_EQ(Texts(m_window->menuBar()->actions()),
              QStringList({"⟦1023⟧", "⟦1036⟧", "⟦1193⟧", "⟦1037⟧", "⟦1372⟧", "⟦1048⟧"}));
    EXPECT_EQ(Texts(Menu("menuFile")->actions()), QStringList({"⟦1019⟧", "⟦1329⟧", "|", "⟦1021⟧"}));
    EXPECT_EQ(
        Texts(Menu("menuEdit")->actions()),
        QStringList({"⟦1026⟧", "⟦1024⟧", "⟦1030⟧", "⟦1378⟧", "|", "⟦1028⟧", "⟦1032⟧", "⟦1034⟧"}));
    // No online manual without its address; feedback without one is off.
    EXPECT_EQ(Texts(Menu("menuHelp")->actions()),
              QStringList({"⟦1392⟧", "⟦1267⟧", "⟦1127⟧", "⟦1044⟧", "⟦1046⟧"}));
    // Index 3 is the ⟦1044⟧ entry of the list just compared; an entry inserted before it shifts
    // this index.
    EXPECT_FALSE(Menu("menuHelp")->actions()[3]->isEnabled());
    // An empty key sequence, as for actDeleteAll, is an expectation too: that action must have no
    // shortcut.
    const struct {
        const char* name;
        QKeySequence keys;
    } shortcuts[] = {{"actNewSearch", QKeySequence::New},   {"actQuit", QKeySequence::Quit},
                     {"actExport", QKeySequence::Save},     {"actCut", QKeySequence::Cut},
                     {"actCopy", QKeySequence::Copy},       {"actExplorer", QKeySequence("Ctrl+E")},
                     {"actDelete", QKeySequence::Delete},   {"actDeleteAll", QKeySequence()},
                     {"actCopyTo", QKeySequence("Ctrl+T")}, {"actMoveTo", QKeySequence("Ctrl+M")}};
    for (const auto& s : shortcuts) {
        ASSERT_NE(Action(s.name), nullptr) << s.name;
        EXPECT_EQ(Action(s.name)->shortcut(), s.keys) << s.name;
    }
    EXPECT_EQ(Action("actCopy")->parent(), m_window->findChild<CTreeWidget*>());
    // With this context the keys act only while the tree or a child of it has the focus, which
    // leaves the same keys to text fields elsewhere in the window.
    EXPECT_EQ(Action("actCopy")->shortcutContext(), Qt::WidgetWithChildrenShortcut);
}

TEST_F(MenuBarTest, ToolbarMirrorsTheMenusAndEndsWithTheSearchTypeBox) {
    auto* toolBar = m_window->findChild<QToolBar*>("Toolbar");
    QStringList texts = Texts(toolBar->actions());
    ASSERT_FALSE(texts.isEmpty());
    // The last action carries the search type box, not a text of its own, so it is taken off here
    // and checked through its widget below. The 22 entries left include the seven of the Edit menu
    // in the same order, without that menu's separator.
    texts.removeLast();
    EXPECT_EQ(texts, QStringList({"⟦1260⟧", "⟦1261⟧", "⟦1437⟧", "|",      "⟦1329⟧", "⟦1026⟧",
                                  "⟦1024⟧", "⟦1030⟧", "⟦1378⟧", "⟦1028⟧", "⟦1032⟧", "⟦1034⟧",
                                  "|",      "⟦1187⟧", "⟦1189⟧", "⟦1191⟧", "|",      "⟦1155⟧",
                                  "⟦1216⟧", "⟦1397⟧", "⟦1374⟧", "|"}));
    EXPECT_EQ(toolBar->widgetForAction(toolBar->actions().last())->objectName(),
              "m_comboSearchType");
}

TEST_F(MenuBarTest, FileActionsSwitchTogetherAndNewSearchStartsThisProgram) {
    // Called by name, so a renamed slot or a changed parameter type shows up only at run time, as
    // false.
    ASSERT_TRUE(
        QMetaObject::invokeMethod(m_window.get(), "enableFileOpAction", Q_ARG(bool, false)));
    for (const char* name : {"actCut", "actCopy", "actExplorer", "actDelete", "actDeleteAll",
                             "actCopyTo", "actMoveTo"}) {
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
    }
    for (const char* name : {"actNewSearch", "actExport", "actQuit"}) {
        EXPECT_TRUE(Action(name)->isEnabled()) << name;
    }
    ASSERT_TRUE(QMetaObject::invokeMethod(m_window.get(), "enableFileOpAction", Q_ARG(bool, true)));
    EXPECT_TRUE(Action("actDelete")->isEnabled());
    // FileActions gives out five actions, fewer than the seven switched above; the location action
    // is asked for separately.
    EXPECT_EQ(m_window->FileActions().size(), 5);
    EXPECT_EQ(m_window->LocationAction(), Action("actExplorer"));

    QString program;
    QStringList args;
    CNewWindowSearch::SetStarter([&](const QString& p, const QStringList& a) {
        program = p;
        args = a;
        return true;
    });
    Action("actNewSearch")->trigger();
    EXPECT_EQ(program, QCoreApplication::applicationFilePath());
    EXPECT_EQ(args, QStringList({"/ns"}));
}

TEST_F(MenuBarTest, HelpDialogsShowTheirPagesAndTexts) {
    const QString help = CHelpMenu::AdvSearchHelpText();
    EXPECT_EQ(
        help,
        "⟦1269⟧\n\t&\t⟦1270⟧\n\t|\t⟦1271⟧\n\t!\t⟦1272⟧\n\t( )\t⟦1273⟧\n\t\" \"\t⟦1274⟧\n\n⟦1275⟧\n"
        "\t1\ttest | hello\n\t2\ttest | \"hello word\"\n\t3\ttest | \"hello word\" !this\n"
        "\t4\ttest & (hello|\"this is\") !that\n");
    // Without an answer function the driver deals with the boxes itself and records them in
    // opening order, so records 0 to 2 match the three slots below.
    sxtest::ModalDriver driver;
    for (const char* slot : {"onActApiHelp", "onActAdvSearchHelp", "onActAbout"}) {
        ASSERT_TRUE(QMetaObject::invokeMethod(m_window.get(), slot)) << slot;
    }
    ASSERT_EQ(driver.Records().size(), 3);
    EXPECT_EQ(driver.Records()[0].title, "API");
    for (const char* method :
         {"Search", "GetResult", "GetFragment", "GetFragmentAll", "SyncIndex", "OCR"}) {
        // The quotes belong to the match: without the closing one, GetFragment would also be found
        // inside GetFragmentAll.
        EXPECT_TRUE(driver.Records()[0].text.contains(
            QStringLiteral("\"SXRpcServer.Searcher.V1.%1\"").arg(method)))
            << method;
    }
    EXPECT_EQ(driver.Records()[1].title, "⟦1267⟧");
    EXPECT_EQ(driver.Records()[1].text, help);
    EXPECT_EQ(driver.Records()[2].title, "⟦1046⟧");
}

TEST_F(MenuBarTest, TheGuideIsKeptAndSearchesHereAsAnOperatorQuery) {
    QList<QWidget*> guides;
    sxtest::ModalDriver driver([&guides](QWidget* box) {
        auto* guide = qobject_cast<CAdvSearchGuide*>(box);
        if (guide == nullptr) {
            sxtest::ModalDriver::Accept(box);  // what the search itself may say
            return;
        }
        guides << guide;
        // Typed at the first opening only. The second must produce the same pattern from the words
        // the dialog kept: "alpha; beta" is split at the semicolon, trimmed and joined to
        // "(alpha&beta)".
        if (guides.size() == 1) {
            guide->findChild<QLineEdit*>()->setText(QStringLiteral("alpha; beta"));
        }
        // The click waits until this answer has returned. It starts the search, which may open a
        // box of its own, and the driver cannot answer that one while it is still inside this
        // call.
        QTimer::singleShot(0, guide, [guide] {
            guide->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Yes)->click();
        });
    });
    for (int opening = 0; opening < 2; ++opening) {
        m_window->findChild<QAction*>("act1397")->trigger();  // the tool menu's entry
        EXPECT_EQ(m_window->findChild<QComboBox*>("m_comboPattern")->currentText(), "(alpha&beta)");
        EXPECT_EQ(m_window->findChild<QComboBox*>("m_comboSearchType")->currentData().toInt(), 2);
    }
    ASSERT_EQ(guides.size(), 2);
    EXPECT_EQ(guides[0], guides[1]);  // the same dialog, its words kept
}

TEST_F(MenuBarTest, ScreenshotsOfEachMenuAndDialogLightAndDark) {
    for (const int style : {ThemeLight, ThemeDark}) {
        CTheme::Instance()->SetTheme(style);
        const QString theme = style == ThemeLight ? "light" : "dark";
        m_window->show();
        EXPECT_FALSE(sxtest::SaveScreenshot(m_window.get(), "menus", "window-" + theme).isNull());
        for (const char* menu : {"menuFile", "menuEdit", "menuTool", "menuHelp"}) {
            EXPECT_FALSE(
                sxtest::SaveScreenshot(Menu(menu), "menus", QString(menu) + "-" + theme).isNull());
        }
        QString name;
        // Created anew for each theme, so the count below is three and not six. The answer reads
        // name by reference, which is why name is set before each slot runs, and it has to close
        // the box itself or the slot would not return.
        sxtest::ModalDriver driver([&](QWidget* box) {
            sxtest::SaveScreenshot(box, "menus", name + "-" + theme);
            sxtest::ModalDriver::Accept(box);
        });
        const struct {
            const char* slot;
            const char* name;
        } dialogs[] = {{"onActApiHelp", "api-help"},
                       {"onActAdvSearchHelp", "syntax-help"},
                       {"onActAbout", "about"}};
        for (const auto& dialog : dialogs) {
            name = QString::fromLatin1(dialog.name);
            QMetaObject::invokeMethod(m_window.get(), dialog.slot);
        }
        EXPECT_EQ(driver.Records().size(), 3);
    }
    // The theme belongs to a shared instance and would carry over into later tests.
    CTheme::Instance()->SetTheme(ThemeNone);
}

}  // namespace
