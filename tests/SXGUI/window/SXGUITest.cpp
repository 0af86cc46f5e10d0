// The main window: its widget tree and start size (with a screenshot), the filter
// button, what worker threads report through IUiCallBack (status texts by id, rows
// into the result list), the local JSON-RPC methods that a second start or the
// index service call, the message boxes they ask for, and the command line's
// search applied once the indexes have loaded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <memory>

#include "ModalDriver.h"
#include "Screenshot.h"
#include "TableLookup.h"
#include "TestEnvironment.h"
#include "UrlCapture.h"
#include "WindowTestSetup.h"
#include "client/LocalServiceNames.h"
#include "client/RpcClientSxGui.h"
#include "filetypes/QCheckableComboBox.h"
#include "front/MsgLoop.h"
#include "preview/FileViewerMgr.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "window/CommandLineSearch.h"
#include "window/HandOver.h"
#include "window/IndexStatBar.h"
#include "window/SXGUI.h"
#include "window/TreeWidget.h"

namespace {

using sxtest::WaitUntil;

// Runs body on a thread of its own, as a search thread reports.
void OnWorkerThread(const std::function<void()>& body) {
    // The caller blocks in wait() without processing events, so body must not itself wait for the
    // GUI thread. Whatever body posts to the window stays queued until the test runs the event
    // loop afterwards.
    std::unique_ptr<QThread> thread(QThread::create(body));
    thread->start();
    thread->wait();
}

// Each test builds its own window through MakeWindow(), which the fixture owns. A plain SetUp()
// leaves no window, so the lookup helpers below may be called only after that.
class SXGUITest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected texts, such as ⟦1001⟧, come from this language pack. A failed assertion in
        // SetUp() keeps the test body from running, so no test compares against other texts.
        ASSERT_TRUE(sxtest::UseTestLanguagePack());
        // The result is ignored because usually there is nothing to remove. A file left at this
        // path by an earlier window must not stand in the way of a test that starts the RPC
        // service.
        QFile::remove(GuiSocketPath());
    }

    CSXGUI& MakeWindow(bool startHidden = false) {
        // The new window is constructed before the assignment destroys the one held so far, so two
        // exist for a moment when a test calls this in a loop. References and child pointers from
        // the earlier round are invalid afterwards.
        m_window = std::make_unique<CSXGUI>(startHidden);
        m_window->Init();
        return *m_window;
    }

    template <class T>
    T* Child(const QString& name) {
        // The search covers all descendants and gives nullptr when the object name or the type
        // does not match. Callers that use the result directly rely on the child being there.
        return m_window->findChild<T*>(name);
    }

    QString EditText(const QString& comboName) {
        return Child<QComboBox>(comboName)->currentText();
    }

    std::unique_ptr<CSXGUI> m_window;
};

TEST_F(SXGUITest, BuildsTheSearchColumnAndPreviewInASplitter) {
    CSXGUI& window = MakeWindow();
    auto* splitter = qobject_cast<QSplitter*>(window.centralWidget());
    ASSERT_NE(splitter, nullptr);
    ASSERT_EQ(splitter->count(), 2);
    EXPECT_FALSE(splitter->childrenCollapsible());
    QWidget* left = splitter->widget(0);
    // These names are looked up below the left pane, not below the window, so a control that moved
    // to the preview side would fail here.
    for (const char* name : {"m_comboPattern", "m_btnSearch", "m_btnFilter", "m_widgetFilter"}) {
        EXPECT_NE(left->findChild<QWidget*>(name), nullptr) << name;
    }
    EXPECT_NE(left->findChild<CTreeWidget*>(), nullptr);
    // The right pane is a QMainWindow inside the main window, because that class can hold the
    // preview either as its central widget or in a dock.
    auto* viewer = qobject_cast<QMainWindow*>(splitter->widget(1));
    ASSERT_NE(viewer, nullptr);
    EXPECT_NE(qobject_cast<CFileViewerMgr*>(viewer->centralWidget()), nullptr);
    EXPECT_EQ(Child<QComboBox>("m_comboPattern")->lineEdit()->placeholderText(), "⟦1001⟧");
    EXPECT_EQ(Child<QPushButton>("m_btnSearch")->text(), "⟦1002⟧");
}

// "1" puts the preview into a dock that moves and floats but never closes; "0"
// embeds it.
TEST_F(SXGUITest, FloatingPreviewSettingChoosesDockOrEmbedded) {
    InitSettings();
    for (const char* floating : {"1", "0"}) {
        SCOPED_TRACE(floating);
        // The setting has to be stored before MakeWindow(), since the finished window is checked
        // straight away for one layout or the other.
        ASSERT_TRUE(SetSettingValue(kSettingFloatPreview, floating));
        MakeWindow();
        auto* viewer = Child<QMainWindow>("m_mainWndViewer");
        auto* pane = m_window->findChild<CFileViewerMgr*>();
        auto* dock = Child<QDockWidget>("m_fileViwerDockWdg");
        // QLatin1String makes this a comparison of characters; two plain char pointers would be
        // compared by address.
        if (floating == QLatin1String("0")) {
            EXPECT_EQ(dock, nullptr);
            EXPECT_EQ(viewer->centralWidget(), pane);
            continue;
        }
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock->widget(), pane);
        EXPECT_EQ(dock->features(),
                  QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
        EXPECT_EQ(dock->allowedAreas(), Qt::TopDockWidgetArea);
        EXPECT_EQ(viewer->dockWidgetArea(dock), Qt::TopDockWidgetArea);
        m_window->show();
        EXPECT_FALSE(
            sxtest::SaveScreenshot(m_window.get(), "sxwindow_tests", "main-window-dock").isNull());
    }
    ReleaseSettings();
}

TEST_F(SXGUITest, FilterPanelHoldsFolderNameAndExtensionRowsAndToggles) {
    MakeWindow();
    auto* panel = Child<QWidget>("m_widgetFilter");
    auto* form = qobject_cast<QFormLayout*>(panel->layout());
    ASSERT_NE(form, nullptr);
    const struct {
        const char* label;
        const char* field;
    } rows[] = {{"⟦1204⟧", "m_comboDir"}, {"⟦1472⟧", "m_comboName"}, {"⟦1205⟧", "m_comboExt"}};
    // The row index ties label and field together, so the test fails if the rows change their
    // order or if a label stands beside another row's box.
    for (int row = 0; row < 3; ++row) {
        auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), rows[row].label);
        EXPECT_EQ(form->itemAt(row, QFormLayout::FieldRole)->widget()->objectName(),
                  rows[row].field);
    }
    EXPECT_NE(qobject_cast<QCheckableComboBox*>(Child<QWidget>("m_comboExt")), nullptr);
    // Qt gives an editable combo box a completer by default. None here means it was taken away, so
    // a folder being typed is not completed from the list.
    EXPECT_EQ(Child<QComboBox>("m_comboDir")->completer(), nullptr);
    // isHidden() reports the panel's own state. isVisible() would be false throughout, as this
    // test never shows the window.
    EXPECT_TRUE(panel->isHidden());
    Child<QPushButton>("m_btnFilter")->click();
    EXPECT_FALSE(panel->isHidden());
    Child<QPushButton>("m_btnFilter")->click();
    EXPECT_TRUE(panel->isHidden());
}

TEST_F(SXGUITest, StartSizeStatusBarAndSearchTypesAndScreenshot) {
    CSXGUI& window = MakeWindow();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The division comes first and drops the remainder, so the order of operations matters: a
    // screen of 1366 x 768 gives 136 * 7 = 952 by 76 * 8 = 608, where multiplying first would give
    // 956 by 614.
    EXPECT_EQ(window.size(), QSize(screen.width() / 10 * 7, screen.height() / 10 * 8));
    EXPECT_TRUE(window.windowTitle().contains("1.3.2398"));
    EXPECT_EQ(window.statusBar()->currentMessage(), "⟦1008⟧");
    EXPECT_EQ(CIndexStatBar::Instance()->parentWidget(), window.statusBar());
    auto* types = Child<QComboBox>("m_comboSearchType");
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 3);
    const struct {
        // The search type is kept as item data and is not the row number: the third row holds 4,
        // so code that selects a type has to look up the data.
        const char* text;
        int type;
    } entries[] = {{"⟦1123⟧", 1}, {"⟦1258⟧", 2}, {"⟦1388⟧", 4}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(types->itemText(i), entries[i].text);
        EXPECT_EQ(types->itemData(i).toInt(), entries[i].type);
        EXPECT_FALSE(types->itemIcon(i).isNull());
    }
    window.show();
    // The splitter's sizes are meaningful only after the window has been shown and its layout
    // events have been handled.
    QApplication::processEvents();
    // Both panes get their share: the list's wide header must not take it all.
    const QList<int> sizes = qobject_cast<QSplitter*>(window.centralWidget())->sizes();
    EXPECT_GT(sizes.at(1), sizes.at(0));
    // With a window 1344 wide, the search column must get more than 448 and still less than the
    // preview.
    EXPECT_GT(sizes.at(0), window.width() / 3);
    const QImage shot = sxtest::SaveScreenshot(&window, "sxwindow_tests", "main-window");
    EXPECT_FALSE(shot.isNull());
}

TEST_F(SXGUITest, EscapeClosesTheWindowAndTheIndexBarOutlivesIt) {
    CSXGUI& window = MakeWindow();
    window.show();
    QApplication::setActiveWindow(&window);
    // Activation is granted asynchronously, and a shortcut of window scope fires only in the
    // active window, so the key has to wait for it.
    ASSERT_TRUE(WaitUntil([&window] {
        QApplication::processEvents();
        return window.isActiveWindow();
    }));
    QTest::keyClick(&window, Qt::Key_Escape);
    // Closing merely hides the window here; m_window still owns the object and destroys it below.
    ASSERT_TRUE(WaitUntil([&window] {
        QApplication::processEvents();
        return !window.isVisible();
    }));
    // The bar sits in the window's status bar, and Qt deletes children with their parent. The
    // window must therefore detach it while being destroyed, or this pointer and the one behind
    // Instance() would dangle.
    CIndexStatBar* bar = CIndexStatBar::Instance();
    m_window.reset();
    EXPECT_EQ(bar->parent(), nullptr);
    EXPECT_EQ(CIndexStatBar::Instance(), bar);
}

// One pass means that text brought in by an argument is not scanned again: "%1 in %2" with "a%2b"
// and "x" gives "a%2b in x", while chained QString::arg() calls would give "axb in x".
// Placeholders past %5 stay as they are and surplus arguments are dropped.
TEST(SXGUITextTest, FillsAtMostFiveArgumentsInOnePass) {
    const struct {
        const char* text;
        QStringList args;
        const char* expected;
    } cases[] = {
        {"index ready", {}, "index ready"},
        {"drive %1 loaded", {"sda1"}, "drive sda1 loaded"},
        {"%1 rows in %2 s", {"12", "0.5"}, "12 rows in 0.5 s"},
        {"%1 in %2", {"a%2b", "x"}, "a%2b in x"},
        {"%1%2%3%4%5%6", {"1", "2", "3", "4", "5", "6", "7", "8"}, "12345%6"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CSXGUI::FillText(c.text, c.args), c.expected) << c.text;
    }
    // With kLiteralText the first argument is the text itself, so its "%1" is not a placeholder
    // and survives.
    EXPECT_EQ(CSXGUI::WordText(kLiteralText, {"plain %1"}), "plain %1");
}

TEST_F(SXGUITest, StatusTextsFromAWorkerArriveByIdAndTheLastOneComesBack) {
    CSXGUI& window = MakeWindow();
    // Widgets may be touched only on the GUI thread, so these calls have to be carried over to it;
    // the loop below processes events until the text has arrived.
    OnWorkerThread([&window] {
        window.SetStatusbar(UiText{kTextIndexLoaded, {"sda1"}});
        window.SetStatus(0);
    });
    ASSERT_TRUE(WaitUntil([&window] {
        QApplication::processEvents();
        return window.statusBar()->currentMessage() == "⟦1106⟧";
    }));
    OnWorkerThread([&window] { window.SetStatusbar(LiteralText("plain words")); });
    ASSERT_TRUE(WaitUntil([&window] {
        QApplication::processEvents();
        return window.statusBar()->currentMessage() == "plain words";
    }));
    // A passing message that clears itself leaves the finished search's text.
    window.statusBar()->clearMessage();
    // No events are processed after clearMessage(), so the text must be put back within that call.
    // What returns is the earlier text with an id, not "plain words", which was shown last.
    EXPECT_EQ(window.statusBar()->currentMessage(), "⟦1106⟧");
}

TEST_F(SXGUITest, RowsFromASearchThreadReachTheResultList) {
    CSXGUI& window = MakeWindow();
    auto* list = window.findChild<CTreeWidget*>();
    // A hit carries an id but no path. The list gets the path from its lookup, so the table must
    // know ids 1 to 3 and be installed before the hits arrive.
    auto lookup = std::make_unique<sxtest::TableLookup>();
    QList<CSearchHit> hits;
    for (qint64 id = 1; id <= 3; ++id) {
        lookup->Add(id, {QStringLiteral("/data/docs/note%1.txt").arg(id), id, id, 0, QString()});
        hits.append(CSearchHit{id, 1.0, 0});
    }
    list->SetLookup(std::move(lookup));
    // hits is captured by value, which gives the worker a list of its own.
    OnWorkerThread([&window, hits] {
        window.OnResultRows(hits);
        window.SetStatus(0);
    });
    ASSERT_TRUE(WaitUntil([list] {
        QApplication::processEvents();
        return list->topLevelItemCount() == 3;
    }));
    // All three paths share one folder, so this holds whichever row comes first:
    // "/data/docs/note1.txt" is shown with "/data/docs" as its folder.
    EXPECT_EQ(list->topLevelItem(0)->text(CTreeWidget::ColFolder), "/data/docs");
}

// The result list's "open" (double-click, menu) goes to the desktop's program for
// the file; the preview opens the current row instead.
TEST_F(SXGUITest, OpeningARowHandsItToTheDesktop) {
    CSXGUI& window = MakeWindow();
    // The capture must exist before OpenFile() so that the URL ends up in it. No such file is
    // needed, as only the path handed over is compared.
    sxtest::UrlCapture capture;
    window.OpenFile("/data/docs/a.txt");
    EXPECT_EQ(capture.Urls(), QList<QUrl>{QUrl::fromLocalFile("/data/docs/a.txt")});
}

TEST_F(SXGUITest, LocalRpcMethodsReachTheWindow) {
    CSXGUI& window = MakeWindow();
    window.StartRpcService();
    // The search before the indexes have loaded may ask for a message.
    sxtest::ModalDriver driver;
    // The folder has to exist, because the window's folder setter refuses others. The box then
    // shows it with a slash at the end.
    const QString home = sxtest::MakeTempDir("rpc-home");
    ASSERT_TRUE(HandOverCall([&home](CRpcClientSxGui& gui) {
        return gui.Search("report", home, "*.txt", "txt;md", 4);
    }));
    EXPECT_EQ(EditText("m_comboPattern"), "report");
    EXPECT_EQ(EditText("m_comboDir"), home + "/");
    EXPECT_EQ(EditText("m_comboName"), "*.txt");
    EXPECT_EQ(Child<QComboBox>("m_comboSearchType")->currentData().toInt(), 4);
    const QString docs = sxtest::MakeTempDir("rpc-docs");
    ASSERT_TRUE(HandOverCall([&docs](CRpcClientSxGui& gui) { return gui.SetDir(docs); }));
    EXPECT_EQ(EditText("m_comboDir"), docs + "/");
    ASSERT_TRUE(HandOverCall([](CRpcClientSxGui& gui) { return gui.ShowSerlix(); }));
    // Nothing has shown the window before this point in the test, so its being visible is the
    // result of the call.
    EXPECT_TRUE(window.isVisible());
}

TEST_F(SXGUITest, MessagesAskedForOverRpcAreShownUnlessStartedHidden) {
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        // Both rounds use the same socket path, so it is cleared before the next window starts its
        // service there.
        QFile::remove(GuiSocketPath());
        CSXGUI& window = MakeWindow(hidden);
        window.StartRpcService();
        sxtest::ModalDriver driver;
        // The call must succeed in both rounds: a window started hidden still accepts the request
        // and just leaves out the box.
        ASSERT_TRUE(HandOverCall(
            [](CRpcClientSxGui& gui) { return gui.ShowMessageBox(1013, QStringList()); }));
        if (hidden) {
            // The box would come from the next turns of the event loop.
            for (int i = 0; i < 20; ++i) {
                QApplication::processEvents();
            }
            EXPECT_TRUE(driver.Records().isEmpty());
            continue;
        }
        ASSERT_TRUE(WaitUntil([&driver] {
            QApplication::processEvents();
            return !driver.Records().isEmpty();
        }));
        EXPECT_EQ(driver.Records().first().className, "QMessageBox");
        // The ids come in the order title, then text: 1100 is the title and 1013 the message asked
        // for.
        EXPECT_EQ(driver.Records().first().textIds, QStringList({"1100", "1013"}));
    }
}

// The relay closes the open box of the text it names, and no other.
TEST_F(SXGUITest, CloseMsgBoxClosesOnlyTheBoxOfItsText) {
    CSXGUI& window = MakeWindow();
    window.show();
    QMessageBox box(QMessageBox::Information, "title", "creating the index", QMessageBox::Ok,
                    &window);
    // This property is what links a box to its text id; the visible words play no part in finding
    // it.
    box.setProperty("langID", 1249);
    // show() returns at once, unlike exec(), so the test can go on and call CloseMsgBox() while
    // the box is open.
    box.show();
    QApplication::setActiveWindow(&box);
    ASSERT_TRUE(WaitUntil([&box] {
        QApplication::processEvents();
        return QApplication::activeWindow() == &box;
    }));
    // The other id goes first, while the box is still open; the reverse order could not show that
    // it is left alone. Both results are checked without processing events, so the closing happens
    // within the call.
    window.MsgLoop()->CloseMsgBox(1250);
    EXPECT_TRUE(box.isVisible());
    window.MsgLoop()->CloseMsgBox(1249);
    EXPECT_FALSE(box.isVisible());
}

TEST_F(SXGUITest, CommandLineSearchWaitsForTheIndexesThenFillsTheBoxes) {
    CSXGUI& window = MakeWindow();
    sxtest::ModalDriver driver;
    const QString home = sxtest::MakeTempDir("cmd-home");
    // An option takes the next argument as its value even if that looks like an option: "/s" takes
    // "/di", "/d" takes home and "/st" takes "4". Here "/di" is a pattern to search for and not an
    // option.
    ScheduleCommandLineSearch(window, {"sxgui", "/s", "/di", "/d", home, "/st", "4"});
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
    }
    EXPECT_TRUE(EditText("m_comboPattern").isEmpty());
    // The test emits the signal itself in place of a real load, so no index is needed for the
    // scheduled search to go ahead.
    emit window.msgLoadIndexInish();
    ASSERT_TRUE(WaitUntil([this] {
        QApplication::processEvents();
        return EditText("m_comboPattern") == "/di";
    }));
    EXPECT_EQ(EditText("m_comboDir"), home + "/");
    EXPECT_EQ(Child<QComboBox>("m_comboSearchType")->currentData().toInt(), 4);
}

// A window that counts the searches it is asked for.
class CountingWindow : public CSXGUI {
public:
    CountingWindow() : CSXGUI(false) {}
    bool SearchWithOptions(const QString& key, const QString& path, const QString& name,
                           const QString& exts, int type) override {
        // The request is counted before it is passed on, so one that the base class turns down
        // counts too. The base call keeps the window's real behaviour.
        ++m_nSearches;
        return CSXGUI::SearchWithOptions(key, path, name, exts, type);
    }
    int m_nSearches = 0;
};

// The indexes may be loaded again later (a drive comes or goes): the command
// line's search runs once only.
TEST_F(SXGUITest, CommandLineSearchRunsOnceAlthoughLoadingEndsAgain) {
    // This window is a local object and m_window stays empty, so the fixture's Child() and
    // EditText() cannot be used in this test.
    CountingWindow window;
    window.Init();
    sxtest::ModalDriver driver;
    ScheduleCommandLineSearch(window, {"sxgui", "/s", "report"});
    // Both signals are sent before any event is processed. A handler that stayed connected after
    // the first would therefore schedule a second search, which the count at the end would reveal.
    emit window.msgLoadIndexInish();
    emit window.msgLoadIndexInish();
    ASSERT_TRUE(WaitUntil([&window] {
        QApplication::processEvents();
        return window.m_nSearches > 0;
    }));
    // Past the pause of a second, wrongly scheduled search.
    bool passed = false;
    QTimer::singleShot(1000, [&passed] { passed = true; });
    // Events keep being processed during this second, so a second search would get its chance to
    // run. The time limit of WaitUntil() has to be longer than the timer.
    ASSERT_TRUE(WaitUntil([&passed] {
        QApplication::processEvents();
        return passed;
    }));
    EXPECT_EQ(window.m_nSearches, 1);
}

TEST_F(SXGUITest, CommandLineFolderAndNothingAsked) {
    CSXGUI& window = MakeWindow();
    const QString docs = sxtest::MakeTempDir("cmd-docs");
    ScheduleCommandLineSearch(window, {"sxgui", "/sp", docs});
    // Both command lines wait for the same signal. This one names neither pattern nor folder, so
    // it must leave the folder set by the first one in place.
    ScheduleCommandLineSearch(window, {"sxgui", "/a"});
    emit window.msgLoadIndexInish();
    ASSERT_TRUE(WaitUntil([this, &docs] {
        QApplication::processEvents();
        return EditText("m_comboDir") == docs + "/";
    }));
    // A folder given without a pattern fills just the folder box.
    EXPECT_TRUE(EditText("m_comboPattern").isEmpty());
}

}  // namespace
