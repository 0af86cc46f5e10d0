// The main window's search flow over a real search manager and real indexes: a
// typed search and Return list the manager's hits, the repeat test (pattern,
// folder, name, extensions, type, library and inverse option; a changed index),
// the messages of the search start, the typed folder checked when its editing ends
// (not at every key), the command line's searches, the focus keys, the current row
// opened in the preview, typing that empties the list, the relays' searches, and a
// selected "/di" that a new window searches for instead of deleting the indexes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTest>
#include <QToolTip>

#include "FrontVolumes.h"
#include "ModalDriver.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "WindowTestSetup.h"
#include "WindowVolumesTest.h"
#include "filetypes/CustomComboItem.h"
#include "filetypes/Language.h"
#include "filetypes/QCheckableComboBox.h"
#include "filetypes/QComboBoxEx.h"
#include "front/MsgLoopGlobal.h"
#include "preview/FileViewerMgr.h"
#include "preview/TextViewer.h"
#include "preview/TextViewerMenu.h"
#include "settings/SettingAccess.h"
#include "window/CommandLine.h"
#include "window/CommandLineSearch.h"
#include "window/NewWindowSearch.h"
#include "window/SXGUI.h"
#include "window/SearchInputs.h"
#include "window/SnippetToolTip.h"
#include "window/TreeWidget.h"
#include "window/WindowSettingNames.h"

namespace {

using sxtest::WaitUntil;

class SearchFlowTest : public sxtest::WindowVolumesTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WindowVolumesTest::SetUp());
        // The service does not run: loading asks whether to start it; no.
        m_driver = std::make_unique<sxtest::ModalDriver>(sxtest::DeclineServiceStart());
        // A manager made by an earlier test would read another index folder.
        CSearchMgr::Instance()->Release();
        ForgetRememberedInputs();
        m_volume = AddVolume("docs", {{"alpha1.txt", "alpha one"},
                                      {"alpha2.txt", "alpha two"},
                                      {"sub/alpha3.txt", "alpha three"},
                                      {"sub/beta.txt", "beta only"},
                                      {"gamma.txt", "gamma only"}});
    }

    void TearDown() override {
        if (m_gui) {
            CSearchMgr::Instance()->CancelAll();
            m_gui.reset();
        }
        m_driver.reset();
        sxtest::RemoveServiceStandIn();
        CSearchMgr::Instance()->Release();
        CNewWindowSearch::SetStarter(nullptr);
        WindowVolumesTest::TearDown();
    }

    // A window of an earlier test in this process stored its last folder and name,
    // which the next window would search in: each test starts as a new user.
    static void ForgetRememberedInputs() {
        for (const char* key :
             {kSettingPatternHistory, kSettingLastPattern, kSettingDirHistory, kSettingLastDir,
              kSettingNameHistory, kSettingLastName, kSettingExtSelection}) {
            ASSERT_TRUE(SetSettingValue(QString::fromLatin1(key), QString())) << key;
        }
    }

    CSXGUI& MakeGui() {
        m_gui = std::make_unique<CSXGUI>(false);
        m_gui->Init();
        m_gui->show();
        return *m_gui;
    }

    // The window over loaded indexes; the modal-box driver's records start empty.
    CSXGUI& LoadGui() {
        MakeGui().StartLoading();
        EXPECT_TRUE(Pump([this] { return m_gui->IsIndexLoaded(); }));
        m_driver = std::make_unique<sxtest::ModalDriver>(sxtest::DeclineServiceStart());
        return *m_gui;
    }

    void Activate() {
        QApplication::setActiveWindow(m_gui.get());
        ASSERT_TRUE(Pump([this] { return m_gui->isActiveWindow(); }));
    }

    static bool Pump(const std::function<bool()>& done) {
        return WaitUntil([&done] {
            QApplication::processEvents();
            return done();
        });
    }

    template <class T>
    T* Child(const char* name) {
        return m_gui->findChild<T*>(QString::fromLatin1(name));
    }
    QComboBox* Box(const char* name) { return Child<QComboBox>(name); }
    QLineEdit* PatternEdit() { return Box("m_comboPattern")->lineEdit(); }
    CTreeWidget* List() { return m_gui->findChild<CTreeWidget*>(); }
    CSearchCounter& Counter() { return CSearchMgr::Instance()->Counter(); }

    // Runs the window's search (as the search button does) and lets it start.
    void StartSearch() {
        QMetaObject::invokeMethod(m_gui.get(), "onSearch", Qt::QueuedConnection);
        QApplication::processEvents();
    }

    // Waits until the search has ended and every hit it reported has its row.
    bool WaitRows(int rows) {
        return Pump([this, rows] {
            return !Counter().IsRunning() && List()->topLevelItemCount() == rows &&
                   Counter().RowCount() == rows;
        });
    }

    QStringList ListedNames() {
        QStringList names;
        for (int row = 0; row < List()->topLevelItemCount(); ++row) {
            const QString path = CTreeWidget::RowPath(List()->topLevelItem(row));
            names << QDir(m_volume).relativeFilePath(path);
        }
        names.sort();
        return names;
    }

    QString m_volume;
    std::unique_ptr<sxtest::ModalDriver> m_driver;
    std::unique_ptr<CSXGUI> m_gui;
};

TEST_F(SearchFlowTest, TypedPatternAndReturnListTheManagersHits) {
    CSXGUI& gui = LoadGui();
    Activate();
    PatternEdit()->setFocus();
    QTest::keyClicks(PatternEdit(), "alpha");
    QTest::keyClick(PatternEdit(), Qt::Key_Return);
    ASSERT_TRUE(WaitRows(3));
    EXPECT_EQ(ListedNames(), QStringList({"alpha1.txt", "alpha2.txt", "sub/alpha3.txt"}));
    EXPECT_TRUE(Pump([&gui] { return gui.statusBar()->currentMessage() == "⟦1114⟧"; }));
    EXPECT_TRUE(gui.windowTitle().startsWith("alpha - "));
    // The pattern went into the search history, with the clear-history row after it.
    QComboBox* patterns = Box("m_comboPattern");
    ASSERT_EQ(patterns->count(), 2);
    EXPECT_EQ(patterns->itemData(0, kComboFilterRole).toString(), "alpha");
    EXPECT_EQ(patterns->itemData(0, kComboHistoryRole).toInt(), 1);
    EXPECT_EQ(patterns->itemData(1, kComboCustomRole).toInt(), 1);
    EXPECT_EQ(PatternEdit()->text(), "alpha");
    gui.resize(1100, 640);
    Child<QPushButton>("m_btnFilter")->click();
    List()->setFocus();
    List()->setCurrentItem(List()->topLevelItem(0));
    EXPECT_FALSE(sxtest::SaveScreenshot(&gui, "sxwindow_tests", "search-hits").isNull());

    // The first key typed into the search box empties the list: no search as you type.
    QTest::keyClicks(PatternEdit(), "x");
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_EQ(gui.statusBar()->currentMessage(), " ");
}

TEST_F(SearchFlowTest, MovingTheCurrentRowOpensItInThePreview) {
    CSXGUI& gui = LoadGui();
    Activate();
    gui.setSearchPattern("alpha");
    StartSearch();
    ASSERT_TRUE(WaitRows(3));
    auto* preview = gui.findChild<CFileViewerMgr*>();
    List()->setFocus();
    List()->setCurrentItem(List()->topLevelItem(0));
    for (int row = 0; row < 3; ++row) {
        if (row > 0) {
            QTest::keyClick(List(), Qt::Key_Down);
        }
        const QString path = CTreeWidget::RowPath(List()->topLevelItem(row));
        EXPECT_EQ(gui.statusBar()->currentMessage(), path);
        ASSERT_TRUE(Pump([&] { return preview->GetViewerInfo().file == path; }))
            << path.toStdString();
    }
}

// A search that repeats the one on screen does not run; a change of any input, of
// the library or of the inverse option, or a changed index, searches again.
TEST_F(SearchFlowTest, RepeatTestSkipsOnlyAnUnchangedSearch) {
    CSXGUI& gui = LoadGui();
    auto* exts = Child<QCheckableComboBox>("m_comboExt");
    exts->addItem("⟦1246⟧");
    exts->setItemData(0, "*", kComboFilterRole);
    exts->addItem("Text");
    exts->setItemData(1, "txt", kComboFilterRole);
    QComboBox* dirs = Box("m_comboDir");
    dirs->addItem("library");
    const int library = dirs->count() - 1;
    dirs->setItemData(library, 7u, kComboLibraryRole);
    const auto baseline = [&] {
        gui.setSearchPattern("alpha");
        gui.setSearchType(SEARCH_PHRASE);
        dirs->setCurrentIndex(-1);
        dirs->setEditText(QString());
        Box("m_comboName")->setEditText(QString());
        exts->setCheckedItems({"⟦1246⟧"});
        gui.SetInverse(false);
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        bool searches;
    };
    const Case kCases[] = {
        {"nothing", [] {}, false},
        {"pattern", [&] { gui.setSearchPattern("alpha one"); }, true},
        {"folder", [&] { gui.setSearchDir(m_volume + "/sub"); }, true},
        {"name", [&] { gui.setSearchName("alpha1.txt"); }, true},
        {"extensions", [&] { gui.setSearchExts("txt"); }, true},
        {"type", [&] { gui.setSearchType(SEARCH_OPERATOR); }, true},
        {"library", [&] { dirs->setCurrentIndex(library); }, true},
        {"inverse", [&] { gui.SetInverse(true); }, true},
        {"index changed", [&] { gui.ForceNextSearch(); }, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        baseline();
        StartSearch();
        ASSERT_TRUE(WaitRows(3));
        const quint64 shown = Counter().Generation();
        c.change();
        StartSearch();
        EXPECT_EQ(Counter().Generation() != shown, c.searches);
        ASSERT_TRUE(Pump([this] { return !Counter().IsRunning(); }));
    }
}

TEST_F(SearchFlowTest, SearchStartMessagesAndWhatIsSearched) {
    CSXGUI& gui = LoadGui();
    sxtest::ModalDriver& driver = *m_driver;
    const QString longWords = QString("alpha ").repeated(250).trimmed();  // 1499 characters
    struct Case {
        QString typed;
        int type;
        QStringList messages;  // text ids of the boxes shown, in order
        bool searches;
        QString shown;  // the search box afterwards
        int typeAfter;
    };
    const Case kCases[] = {
        {"alpha's", SEARCH_PHRASE, {"1016", "1018"}, true, "alphas", SEARCH_PHRASE},
        {"''", SEARCH_PHRASE, {"1016", "1018", "1016", "1017"}, false, "''", SEARCH_PHRASE},
        {"(", SEARCH_REGEX, {"1016", "1390"}, false, "(", SEARCH_REGEX},
        // A regular-expression search tells how it searches (title 1100, text 1393).
        {"a", SEARCH_PHRASE, {"1100", "1393"}, true, "a", SEARCH_REGEX},
        {longWords, SEARCH_PHRASE, {}, true, longWords.left(1024), SEARCH_PHRASE},
        {longWords, SEARCH_REGEX, {"1100", "1393"}, true, longWords, SEARCH_REGEX},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed.left(20).toStdString());
        gui.setSearchType(c.type);
        PatternEdit()->setText(c.typed);
        gui.ForceNextSearch();
        const int before = driver.Records().size();
        const quint64 generation = Counter().Generation();
        StartSearch();
        ASSERT_TRUE(Pump([&] { return !QApplication::activeModalWidget(); }));
        QStringList shown;
        for (int i = before; i < driver.Records().size(); ++i) {
            shown << driver.Records().at(i).textIds;
        }
        EXPECT_EQ(shown, c.messages);
        EXPECT_EQ(Counter().Generation() != generation, c.searches);
        EXPECT_EQ(PatternEdit()->text(), c.shown);
        EXPECT_EQ(Box("m_comboSearchType")->currentData().toInt(), c.typeAfter);
        ASSERT_TRUE(Pump([this] { return !Counter().IsRunning(); }));
    }
}

TEST_F(SearchFlowTest, BeforeLoadingEndsASearchAsksForTheForcedMessage) {
    CSXGUI& gui = MakeGui();
    QSignalSpy asked(gui.MsgLoop(), &CMsgLoop::msgShowMsgBox);
    const quint64 generation = Counter().Generation();
    gui.setSearchPattern("alpha");
    StartSearch();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().at(0).toInt(), 1249);
    EXPECT_TRUE(asked.first().at(1).toBool());
    EXPECT_EQ(Counter().Generation(), generation);
}

// Typing an absolute folder shows nothing while it is typed; a folder that does
// not exist is named when the search starts (or editing ends) and not searched.
TEST_F(SearchFlowTest, TypedFolderIsCheckedWhenEditingEnds) {
    CSXGUI& gui = LoadGui();
    Activate();
    sxtest::ModalDriver& driver = *m_driver;
    Child<QPushButton>("m_btnFilter")->click();
    gui.setSearchPattern("alpha");
    QLineEdit* dirEdit = Box("m_comboDir")->lineEdit();
    dirEdit->setFocus();
    dirEdit->selectAll();  // typing replaces the entry for every folder
    QTest::keyClicks(dirEdit, "/nonexistent-sx/abc");
    QApplication::processEvents();
    EXPECT_TRUE(driver.Records().isEmpty());
    EXPECT_EQ(dirEdit->text(), "/nonexistent-sx/abc");
    const quint64 generation = Counter().Generation();
    QTest::keyClick(dirEdit, Qt::Key_Return);
    ASSERT_TRUE(Pump([&driver] { return !driver.Records().isEmpty(); }));
    EXPECT_EQ(driver.Records().first().textIds, QStringList({"1016", "1206"}));
    EXPECT_EQ(dirEdit->text(), "⟦1253⟧");
    EXPECT_EQ(Counter().Generation(), generation);

    struct Case {
        QString typed;
        QString tidied;
    };
    const Case kCases[] = {
        {m_volume + "//sub", m_volume + "/sub/"},
        {m_volume + "/sub/", m_volume + "/sub/"},
        {"relative/not/there", "relative/not/there"},
        {".", "."},
        {"  ", "⟦1253⟧"},
    };
    for (const Case& c : kCases) {
        dirEdit->setText(c.typed);
        emit dirEdit->editingFinished();
        EXPECT_EQ(dirEdit->text(), c.tidied) << c.typed.toStdString();
    }
    EXPECT_EQ(driver.Records().size(), 1);
}

TEST_F(SearchFlowTest, CommandLineSearchesRunOverTheLoadedIndexes) {
    CSXGUI& gui = LoadGui();
    ScheduleCommandLineSearch(gui, {"sxgui", "/s", "alpha", "/d", m_volume + "/sub", "/st", "2"});
    ASSERT_TRUE(WaitRows(1));
    EXPECT_EQ(ListedNames(), QStringList({"sub/alpha3.txt"}));
    EXPECT_EQ(Box("m_comboDir")->currentText(), m_volume + "/sub/");
    EXPECT_EQ(Box("m_comboSearchType")->currentData().toInt(), SEARCH_OPERATOR);
    EXPECT_FALSE(Child<QWidget>("m_widgetFilter")->isHidden());

    // A folder in quotes, with the pattern already in the box, searches that folder.
    gui.setSearchPattern("beta");
    const quint64 generation = Counter().Generation();
    ScheduleCommandLineSearch(gui, {"sxgui", "/sp", "\"" + m_volume + "/sub\""});
    ASSERT_TRUE(Pump([&] { return Counter().Generation() != generation; }));
    ASSERT_TRUE(WaitRows(1));
    EXPECT_EQ(ListedNames(), QStringList({"sub/beta.txt"}));
    EXPECT_EQ(Box("m_comboDir")->currentText(), m_volume + "/sub/");
}

TEST_F(SearchFlowTest, AltDAndCtrlFSelectTheSearchBox) {
    LoadGui().setSearchPattern("alpha beta");
    Activate();
    for (const auto& key :
         {QKeySequence(Qt::ALT | Qt::Key_D), QKeySequence(Qt::CTRL | Qt::Key_F)}) {
        SCOPED_TRACE(key.toString().toStdString());
        List()->setFocus();
        PatternEdit()->deselect();
        ASSERT_TRUE(Pump([this] { return List()->hasFocus(); }));
        QTest::keySequence(List(), key);
        EXPECT_TRUE(Pump([this] { return PatternEdit()->hasFocus(); }));
        EXPECT_EQ(PatternEdit()->selectedText(), "alpha beta");
    }
}

TEST_F(SearchFlowTest, RelaySearchesAppendExcludeFilterAndNewWindows) {
    LoadGui();
    QList<QStringList> started;
    CNewWindowSearch::SetStarter([&started](const QString&, const QStringList& args) {
        started << args;
        return true;
    });
    CMsgLoopGlobal* relay = CMsgLoopGlobal::Instance();
    const quint64 generation = Counter().Generation();
    emit relay->msgSearchAppendExclude("beta");
    EXPECT_EQ(Counter().Generation(), generation) << "nothing to exclude from yet";

    emit relay->msgSearch("alpha");
    ASSERT_TRUE(WaitRows(3));
    emit relay->msgSearchAppendExclude("two");
    EXPECT_EQ(PatternEdit()->text(), "(alpha) !\"two\"");
    EXPECT_EQ(Box("m_comboSearchType")->currentData().toInt(), SEARCH_OPERATOR);
    ASSERT_TRUE(WaitRows(2));
    EXPECT_EQ(ListedNames(), QStringList({"alpha1.txt", "sub/alpha3.txt"}));

    emit relay->msgFilterByDir(m_volume + "/sub");
    ASSERT_TRUE(WaitRows(1));
    EXPECT_EQ(ListedNames(), QStringList({"sub/alpha3.txt"}));

    emit relay->msgSearchAppendNew("three");
    emit relay->msgSearchNew("gamma");
    const QString dir = m_volume + "/sub/";
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started.at(0), QStringList({"/ns", "/s", "((alpha) !\"two\")&(\"three\")", "/d", dir,
                                          "/e", "*", "/st", "2"}));
    EXPECT_EQ(started.at(1), QStringList({"/ns", "/s", "gamma", "/d", dir, "/e", "*", "/st", "1"}));
}

TEST_F(SearchFlowTest, ASelectedOptionSentAsANewSearchIsSearchedForAndDeletesNothing) {
    LoadGui();
    QList<QStringList> started;
    CNewWindowSearch::SetStarter([&started](const QString&, const QStringList& args) {
        started << args;
        return true;
    });
    // "/di" selected in a previewed text; its "new search" and "add as new search" entries.
    CTextViewer viewer(nullptr, nullptr);
    viewer.setPlainText("/di");
    viewer.selectAll();
    std::unique_ptr<QMenu> menu(viewer.findChild<CTextViewerMenu*>()->Build(QPoint()));
    for (const int id : {1413, 1414}) {
        const QString text = CLanguage::Instance()->GetText(QString::number(id));
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
            }
        }
    }
    ASSERT_EQ(started.size(), 2);
    for (const QStringList& args : started) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const QStringList line = QStringList{"sxgui"} + args;
        EXPECT_FALSE(CCommandLine(line).Has("/di")) << "the new window would delete the indexes";
        QString keywords, folder, name, exts;
        int type = 0;
        ASSERT_TRUE(ParseSearchArguments(line, keywords, folder, name, exts, type));
        EXPECT_EQ(keywords, "/di");
    }
}

TEST_F(SearchFlowTest, SettersFillTheBoxesOrChangeNothing) {
    CSXGUI& gui = MakeGui();
    QComboBox* dirs = Box("m_comboDir");
    dirs->addItem("⟦all⟧");
    dirs->setItemData(0, "*", kComboFilterRole);
    dirs->addItem("⟦browse⟧");
    dirs->addItem("docs drive");
    dirs->setItemData(2, m_volume, kComboFilterRole);
    QComboBox* names = Box("m_comboName");
    names->addItem("⟦all names⟧");
    names->setItemData(0, "*", kComboFilterRole);
    names->addItem("report.txt");
    names->setItemData(1, "report.txt", kComboFilterRole);
    auto* exts = Child<QCheckableComboBox>("m_comboExt");
    for (const char* ext : {"*", "txt", "md"}) {
        exts->addItem(QString("⟦%1⟧").arg(ext));
        exts->setItemData(exts->count() - 1, ext, kComboFilterRole);
    }

    EXPECT_FALSE(gui.setSearchPattern("   "));
    EXPECT_TRUE(gui.setSearchPattern("  annual report "));
    EXPECT_EQ(PatternEdit()->text(), "annual report");

    // A listed drive is selected; another existing folder is typed; others fail.
    EXPECT_TRUE(gui.setSearchDir(m_volume));
    EXPECT_EQ(dirs->currentIndex(), 2);
    EXPECT_EQ(gui.GetFilterDir(), m_volume);
    EXPECT_TRUE(gui.setSearchDir(m_volume + "/sub"));
    EXPECT_EQ(dirs->currentText(), m_volume + "/sub/");
    EXPECT_FALSE(gui.setSearchDir("/nonexistent-sx/folder"));
    EXPECT_FALSE(gui.setSearchDir(""));
    EXPECT_EQ(dirs->currentText(), m_volume + "/sub/");

    EXPECT_TRUE(gui.setSearchName("report.txt"));
    EXPECT_EQ(names->currentIndex(), 1);
    EXPECT_TRUE(gui.setSearchName("budget"));
    EXPECT_EQ(names->currentText(), "budget");
    EXPECT_FALSE(gui.setSearchName(""));

    EXPECT_TRUE(gui.setSearchExts(" TXT ;;md"));
    EXPECT_EQ(exts->checkedItems(), QStringList({"txt", "md"}));
    EXPECT_EQ(gui.GetFilterExts(), "txt;md");
    EXPECT_FALSE(gui.setSearchExts("pdf;"));
    EXPECT_EQ(exts->checkedItems(), QStringList({"txt", "md"}));

    EXPECT_TRUE(gui.setSearchType(SEARCH_REGEX));
    EXPECT_FALSE(gui.setSearchType(-1));
    EXPECT_FALSE(gui.setSearchType(SEARCH_PREFIX)) << "the word-prefix type is not offered";
    EXPECT_EQ(Box("m_comboSearchType")->currentData().toInt(), SEARCH_REGEX);

    // Empty boxes mean no restriction and show their placeholders.
    names->setEditText("");
    EXPECT_EQ(gui.GetFilterName(), "*");
    EXPECT_EQ(names->currentText(), "⟦1395⟧");
}

// A shell's folder: quotes go, "~" is home, a file is taken as it is, and anything
// else falls back to the folder box's first entry; the search runs only when the
// search box holds a pattern.
TEST_F(SearchFlowTest, SearchInFolderTakesFoldersFilesAndHome) {
    CSXGUI& gui = LoadGui();
    QComboBox* dirs = Box("m_comboDir");
    struct Case {
        QString given;
        QString shown;
    };
    const Case kCases[] = {
        {"\"" + m_volume + "/sub\"", m_volume + "/sub/"},
        {"~", QDir::homePath()},
        {m_volume + "/gamma.txt", m_volume + "/gamma.txt"},
        {"/nonexistent-sx/folder", "⟦1253⟧"},  // the first entry: every folder
    };
    for (const Case& c : kCases) {
        const quint64 generation = Counter().Generation();
        EXPECT_TRUE(gui.SearchInFolder(c.given));
        EXPECT_EQ(dirs->currentText(), c.shown) << c.given.toStdString();
        EXPECT_EQ(Counter().Generation(), generation) << "no pattern: no search";
    }
    EXPECT_FALSE(Child<QWidget>("m_widgetFilter")->isHidden());
    gui.setSearchPattern("alpha");
    EXPECT_TRUE(gui.SearchInFolder(m_volume + "/sub"));
    ASSERT_TRUE(WaitRows(1));
    EXPECT_EQ(ListedNames(), QStringList({"sub/alpha3.txt"}));
}

// Each search's pattern, folder and name go into their boxes' histories once; the
// volume's root and "all" stay out; clearing a history keeps the fixed entries.
TEST_F(SearchFlowTest, HistoriesKeepEachSearchOnceAndClear) {
    CSXGUI& gui = LoadGui();
    QComboBox* names = Box("m_comboName");
    if (names->count() == 0) {
        names->addItem("⟦all names⟧");
        names->setItemData(0, "*", kComboFilterRole);
    }
    const int fixedNames = names->count();
    const auto search = [&](const QString& pattern, const QString& dir, const QString& name) {
        gui.setSearchPattern(pattern);
        Box("m_comboDir")->setEditText(dir);
        names->setEditText(name);
        gui.ForceNextSearch();
        StartSearch();
        ASSERT_TRUE(Pump([this] { return !Counter().IsRunning(); }));
    };
    search("alpha", m_volume + "/sub/", "alpha3.txt");
    search("alpha", m_volume + "/sub/", "alpha3.txt");
    search("beta", "/", "*");
    // The history entries and the clear-history row, past the box's fixed entries.
    const auto values = [](QComboBox* box) {
        QStringList list;
        for (int row = 0; row < box->count(); ++row) {
            if (box->itemData(row, kComboCustomRole).toInt() == 1) {
                list << "<clear>";
            } else if (box->itemData(row, kComboHistoryRole).toInt() == 1) {
                list << box->itemData(row, kComboFilterRole).toString();
            }
        }
        return list;
    };
    EXPECT_EQ(values(Box("m_comboPattern")), QStringList({"beta", "alpha", "<clear>"}));
    EXPECT_EQ(values(Box("m_comboDir")), QStringList({m_volume + "/sub/", "<clear>"}));
    EXPECT_EQ(values(names), QStringList({"alpha3.txt", "<clear>"}));
    EXPECT_EQ(names->itemData(fixedNames, kComboFilterRole).toString(), "alpha3.txt")
        << "after the first entry";

    auto* model = qobject_cast<QStandardItemModel*>(names->model());
    ASSERT_NE(model, nullptr);
    emit static_cast<QComboBoxEx*>(names)->msgItemClick(model->item(names->count() - 1));
    EXPECT_TRUE(values(names).isEmpty());
    EXPECT_EQ(names->count(), 1);
    EXPECT_EQ(names->currentIndex(), 0);
    EXPECT_EQ(List()->topLevelItemCount(), 0);
}

// Hovering a row shows the text around its hits, read off the user-interface
// thread and kept in the row; an inverse search keeps the ordinary tool tip.
TEST_F(SearchFlowTest, HoveringARowShowsItsSnippet) {
    CSXGUI& gui = LoadGui();
    Activate();
    gui.setSearchPattern("alpha");
    StartSearch();
    ASSERT_TRUE(WaitRows(3));
    QTreeWidgetItem* row = List()->topLevelItem(0);
    const QPoint pos = List()->visualItemRect(row).center();
    const QPoint global = List()->viewport()->mapToGlobal(pos);
    QCursor::setPos(global);
    const auto hover = [&] {
        QHelpEvent event(QEvent::ToolTip, pos, global);
        return QApplication::sendEvent(List()->viewport(), &event);
    };
    EXPECT_TRUE(hover());
    ASSERT_TRUE(Pump([row] {
        return !row->data(CTreeWidget::ColName, CTreeWidget::RoleSnippet).toString().isEmpty();
    }));
    ASSERT_TRUE(Pump([] { return QToolTip::isVisible(); }));
    EXPECT_TRUE(QToolTip::text().contains(
        QRegularExpression("<b><font color=\"#[0-9a-f]{6}\">alpha</font></b>")))
        << QToolTip::text().toStdString();
    QToolTip::hideText();
    EXPECT_TRUE(hover()) << "from the row's cache";
    EXPECT_TRUE(QToolTip::isVisible());

    // The rows of an inverse search hold no hits: even a kept snippet is not shown.
    gui.SetInverse(true);
    StartSearch();
    ASSERT_TRUE(WaitRows(2));
    QToolTip::hideText();
    List()->topLevelItem(0)->setData(CTreeWidget::ColName, CTreeWidget::RoleSnippet,
                                     "kept [[<<<<words>>>>]]");
    hover();
    EXPECT_FALSE(QToolTip::text().contains("words"));
}

TEST(SnippetToolTipTest, MarksHitsAndEscapesTheRest) {
    EXPECT_EQ(CSnippetToolTip::SnippetHtml("a <b> [[<<<<hit>>>>]] & c", "#ff0000"),
              "a &lt;b&gt; <b><font color=\"#ff0000\">hit</font></b> &amp; c");
}

// Choosing a search type in the toolbar's box stores it and empties the list; a
// regular expression also opens the filter panel with a hint. While the window is
// hidden nothing is reset; once it shows again the box works as before.
TEST_F(SearchFlowTest, TheSearchTypeBoxStoresTheTypeAndResetsOnlyAShownWindow) {
    CSXGUI& gui = LoadGui();
    Activate();
    QComboBox* types = Box("m_comboSearchType");
    const auto choose = [types](int type) { types->setCurrentIndex(types->findData(type)); };
    const auto stored = [] {
        QString value;
        GetSettingValue(QStringLiteral("SearchType"), value);
        return value;
    };
    const auto hints = [this] {
        int count = 0;
        for (const auto& record : m_driver->Records()) {
            count += record.textIds.contains("1393") ? 1 : 0;
        }
        return count;
    };
    const auto searchAlpha = [&] {
        gui.setSearchPattern("alpha");
        // Everywhere, whatever an earlier window of this process left in the boxes.
        Box("m_comboDir")->setEditText(m_volume);
        Box("m_comboName")->setEditText("*");
        gui.ForceNextSearch();
        StartSearch();
        return WaitRows(3);
    };
    choose(SEARCH_OPERATOR);
    ASSERT_TRUE(searchAlpha());
    choose(SEARCH_REGEX);
    EXPECT_EQ(stored(), "4");
    EXPECT_EQ(List()->topLevelItemCount(), 0);
    EXPECT_TRUE(Child<QWidget>("m_widgetFilter")->isVisible());
    EXPECT_TRUE(Pump([&] { return hints() == 1; }));

    choose(SEARCH_OPERATOR);
    ASSERT_TRUE(searchAlpha());
    gui.hide();
    choose(SEARCH_REGEX);
    EXPECT_EQ(stored(), "4");
    EXPECT_EQ(List()->topLevelItemCount(), 3);
    EXPECT_EQ(hints(), 1);
    gui.show();
    choose(SEARCH_PHRASE);
    EXPECT_EQ(stored(), "1");
    EXPECT_EQ(List()->topLevelItemCount(), 0);
}

}  // namespace
