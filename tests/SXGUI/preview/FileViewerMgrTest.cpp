// The preview tabs over a text source that can be held: reuse of a result's tab
// (the remote library counted), single-viewer mode, the welcome tab, closing a tab
// or the whole manager while its load waits (gone at once, viewer deleted after
// the load), many rounds of that, the tab bar's menu and the zoom bookkeeping.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "HeldLoad.h"
#include "ModalDriver.h"
#include "PreviewTestSetup.h"
#include "TestLanguagePack.h"
#include "preview/FileViewer.h"
#include "preview/FileViewerMgr.h"
#include "preview/TextViewer.h"

namespace {

using Info = CFileViewerMgr::ViewerInfo;

// Every test drives a shown manager whose text comes from a fake source, not from the files. Loads
// run inside OpenFile, so a test that needs to act in the middle of one hands a callback to
// WhileHeld first and then opens a file. Viewers are watched through QPointer, which turns null
// once the widget is deleted.
class FileViewerMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        sxtest::UseTestLanguage();
        ASSERT_TRUE(folder.isValid());
        for (const char* name : {"a.txt", "b.txt"}) {
            QFile file(folder.filePath(name));
            // Opening for writing creates an empty file. Its content does not matter here, but it
            // has to exist on disk for the tab menu's file entries.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        source = std::make_shared<sxtest::FakeTextSource>("alpha beta\ngamma alpha\n");
        manager = std::make_unique<CFileViewerMgr>(nullptr, nullptr);
        manager->SetTextSource(source);
        manager->resize(700, 500);
        manager->show();
    }

    QString Path(const char* name) const { return folder.filePath(name); }

    void Open(const char* name, const QString& pattern = "alpha", int type = 2, uint library = 0) {
        // The id depends on the name only, so opening a name again with another pattern, type or
        // library keeps the file id and changes just that argument.
        manager->OpenFile(qHash(QString(name)), Path(name), pattern, type, false, library);
    }

    // Looks through the child widgets by property, not by tab index, and gives null if no viewer
    // carries it.
    QWidget* Welcome() const {
        for (auto* viewer : manager->findChildren<CFileViewer*>()) {
            if (viewer->property("isWelcome").toBool()) {
                return viewer;
            }
        }
        return nullptr;
    }

    QTemporaryDir folder;
    std::shared_ptr<sxtest::FakeTextSource> source;
    // Members are destroyed in reverse order, so the manager goes before its folder and before the
    // fixture's hold on the source.
    std::unique_ptr<CFileViewerMgr> manager;
    sxtest::ModalDriver boxes;
};

TEST_F(FileViewerMgrTest, TheSameResultReselectsItsTabAndAnyDifferenceOpensAnother) {
    Open("a.txt");
    Open("b.txt");
    ASSERT_EQ(manager->count(), 2);
    // The b.txt tab is current at this point, so this has to switch back without adding a tab.
    Open("a.txt");
    EXPECT_EQ(manager->count(), 2);
    EXPECT_EQ(manager->GetViewerInfo().file, Path("a.txt"));
    struct Case {
        const char* what;
        QString pattern;
        int type;
        uint library;
    } cases[] = {{"another pattern", "beta", 2, 0},
                 {"another search type", "alpha", 1, 0},
                 {"another library: the same path's file id, other text", "alpha", 2, 7}};
    // Each case differs from the first a.txt tab in one argument, so each adds exactly one tab: 3,
    // 4, then 5.
    int tabs = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open("a.txt", c.pattern, c.type, c.library);
        EXPECT_EQ(manager->count(), ++tabs);
        EXPECT_EQ(manager->tabText(manager->currentIndex()), "a.txt");
        const Info info = manager->GetViewerInfo();
        EXPECT_EQ(info.pattern, c.pattern);
        EXPECT_EQ(info.searchType, c.type);
        EXPECT_EQ(info.remoteLibraryId, c.library);
    }
    EXPECT_TRUE(boxes.Records().isEmpty());
}

TEST_F(FileViewerMgrTest, SingleViewerModeKeepsOneTab) {
    Open("a.txt");
    Open("b.txt");
    // Switching the mode on closes tabs at once and keeps the current one, b.txt. Later opens
    // replace the single tab.
    manager->SetSingleViewer(true);
    ASSERT_EQ(manager->count(), 1);
    EXPECT_EQ(manager->GetViewerInfo().file, Path("b.txt"));
    Open("a.txt");
    Open("a.txt", "gamma");
    EXPECT_EQ(manager->count(), 1);
    EXPECT_EQ(manager->GetViewerInfo().pattern, "gamma");
    EXPECT_EQ(manager->tabBar()->styleSheet(), "QTabBar::tab { max-width: 99999em; }");
}

TEST_F(FileViewerMgrTest, TheWelcomeTabCannotBeClosedAndComesBackAfterTheLastResult) {
    QWidget* welcome = Welcome();
    ASSERT_NE(welcome, nullptr);
    ASSERT_EQ(manager->count(), 1);
    EXPECT_EQ(manager->tabText(0), sxtest::PackText(1322));
    manager->onCloseViewer(0);
    // The point is used again below on the a.txt tab, so it has to lie inside the first tab in
    // both states.
    const QPoint tab = manager->tabBar()->tabRect(0).center();
    QTest::mouseClick(manager->tabBar(), Qt::MiddleButton, {}, tab);
    EXPECT_EQ(manager->TabMenu(0), nullptr);
    EXPECT_EQ(manager->widget(0), welcome);
    EXPECT_TRUE(manager->GetViewerInfo().file.isEmpty());

    // The first result takes the welcome tab's place, so the count stays at 1. Closing that result
    // brings back the same widget, not a new one.
    Open("a.txt");
    ASSERT_EQ(manager->count(), 1);
    EXPECT_NE(manager->widget(0), welcome);
    QTest::mouseClick(manager->tabBar(), Qt::MiddleButton, {}, tab);
    ASSERT_EQ(manager->count(), 1);
    EXPECT_EQ(manager->widget(0), welcome);
}

TEST_F(FileViewerMgrTest, ClosingALoadingTabRemovesItAtOnceAndDeletesTheViewerAfterTheLoad) {
    QPointer<QWidget> viewer;
    // Starting values that fail the checks below if the callback never runs.
    int tabsWhileHeld = -1;
    bool aliveWhileHeld = false;
    sxtest::WhileHeld(source, [&] {
        // During the load the current widget is the viewer being opened.
        viewer = manager->currentWidget();
        manager->onCloseViewer(manager->currentIndex());
        tabsWhileHeld = manager->count();
        sxtest::ServeUntil([] { return true; });
        // The tab is gone, but the viewer has to outlive it because its load has not returned yet.
        aliveWhileHeld = !viewer.isNull();
    });
    Open("a.txt");
    EXPECT_EQ(tabsWhileHeld, 1);  // the welcome tab again
    EXPECT_TRUE(aliveWhileHeld);
    EXPECT_EQ(manager->widget(0), Welcome());
    // Deletion may come after Open has returned, so it is waited for.
    EXPECT_TRUE(sxtest::ServeUntil([&] { return viewer.isNull(); }));
    EXPECT_TRUE(boxes.Records().isEmpty());
}

TEST_F(FileViewerMgrTest, DeletingTheManagerMidLoadDeletesTheViewerAfterTheLoad) {
    QPointer<QWidget> viewer;
    sxtest::WhileHeld(source, [&] {
        viewer = manager->currentWidget();
        manager.reset();
    });
    // The callback empties the unique_ptr while OpenFile is still on the stack. The plain pointer
    // only starts the call and must not be used after it.
    CFileViewerMgr* opening = manager.get();
    opening->OpenFile(1, Path("a.txt"), "alpha", 2, false, 0);
    EXPECT_EQ(manager, nullptr);
    EXPECT_TRUE(sxtest::ServeUntil([&] { return viewer.isNull(); }));
}

// Run under ASan and TSan too: open, close while loading, open again.
TEST_F(FileViewerMgrTest, TwoHundredRoundsOfOpenAndCloseWhileLoading) {
    QList<QPointer<QWidget>> viewers;
    for (int round = 0; round < 200; ++round) {
        sxtest::WhileHeld(source, [&] {
            viewers << manager->currentWidget();
            manager->onCloseViewer(manager->currentIndex());
        });
        // The round number as pattern makes this a new result each time; a repeated one would only
        // reselect its tab and load nothing.
        Open(round % 2 ? "a.txt" : "b.txt", QString::number(round));
        Open("a.txt");  // opened in full, then closed by the next round's single mode
        // Single mode is on after rounds 0, 3, 6 and so on, so rounds 1, 4, 7 open in it and the
        // others with several tabs.
        manager->SetSingleViewer(round % 3 == 0);
    }
    EXPECT_TRUE(sxtest::ServeUntil([&] {
        return std::all_of(viewers.cbegin(), viewers.cend(), [](auto& v) { return v.isNull(); });
    }));
    EXPECT_TRUE(boxes.Records().isEmpty());
}

TEST_F(FileViewerMgrTest, TabMenuOffersFileEntriesOnlyForALocalFileOnDisk) {
    // Takes over the menu, which belongs to the caller of TabMenu, and deletes it once the texts
    // are copied. Separators are left out.
    const auto texts = [](QMenu* menu) {
        QStringList shown;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                shown << action->text();
            }
        }
        delete menu;
        return shown;
    };
    // The two closing entries lead the menu of every result tab checked here; the file entries
    // follow them for a local file.
    const QStringList closing{sxtest::PackText(1301), sxtest::PackText(1302)};
    Open("a.txt");
    QStringList local = closing;
    for (int id : {1303, 1028, 1304, 1305, 1306}) {
        local << sxtest::PackText(id);
    }
    EXPECT_EQ(texts(manager->TabMenu(0)), local);
    // The library id makes this a second tab, at index 1. Its path exists on disk too, yet the
    // menu has no file entries.
    Open("a.txt", "alpha", 2, 5);
    EXPECT_EQ(texts(manager->TabMenu(0)), closing);
    source->inContainer = true;
    EXPECT_EQ(texts(manager->TabMenu(1)), closing);
}

TEST_F(FileViewerMgrTest, CloseOthersFromATabThatIsNotCurrentLeavesOnlyThatTab) {
    Open("a.txt");
    Open("b.txt");
    Open("a.txt", "gamma");
    QWidget* clicked = manager->widget(2);
    std::unique_ptr<QMenu> menu(manager->TabMenu(2));
    // Actions are picked by position: 0 closes the tab, 1 closes the others. A new entry ahead of
    // them would break this test.
    menu->actions().at(1)->trigger();
    ASSERT_EQ(manager->count(), 1);
    EXPECT_EQ(manager->widget(0), clicked);
    // The temporary owner keeps the menu alive until the end of the statement, so past the
    // trigger.
    std::unique_ptr<QMenu>(manager->TabMenu(0))->actions().at(0)->trigger();
    EXPECT_EQ(manager->widget(0), Welcome());
    EXPECT_FALSE(manager->ShowViewer(clicked, 0));
}

TEST_F(FileViewerMgrTest, ZoomStepsAreKeptOnlyWhenTheViewerTakesThem) {
    Open("a.txt");
    int taken = 0;
    // The bound of -50 ends the loop even if the viewer never refuses a step.
    while (manager->Zoom(-1) && taken > -50) {
        --taken;
    }
    ASSERT_GT(taken, -50);  // the viewer refuses below its smallest size
    EXPECT_TRUE(manager->Zoom(1));
    Open("b.txt");  // starts at the stored zoom: one step above the smallest
    // Two steps down from the stored zoom: the first reaches the smallest size, the second is
    // refused. Had the refused step above been stored, b.txt would have started lower and this
    // first step would fail.
    EXPECT_TRUE(manager->Zoom(-1));
    EXPECT_FALSE(manager->Zoom(-1));
    EXPECT_TRUE(manager->Zoom(0));
    // A step down is taken again, so Zoom(0) has moved the text off its smallest size.
    EXPECT_TRUE(manager->Zoom(-1));
}

// The text viewer leaves a Ctrl+wheel turn unaccepted, so it reaches the tabs (Qt
// hands an unaccepted turn of the user's wheel to the parents), which zoom the
// current viewer.
TEST_F(FileViewerMgrTest, CtrlWheelOverTheTextZoomsThroughTheTabs) {
    Open("a.txt");
    auto* text = manager->currentWidget()->findChild<CTextViewer*>();
    ASSERT_NE(text, nullptr);
    const qreal before = text->document()->defaultFont().pointSizeF();
    // Sends one notch up (120) with Ctrl held straight to the widget and tells whether it was
    // accepted.
    const auto turn = [](QWidget* widget) {
        const QPoint at(10, 10);
        QWheelEvent event(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
        return event.isAccepted();
    };
    // Left unaccepted, the turn must neither change the font nor scroll the text.
    EXPECT_FALSE(turn(text->viewport()));
    EXPECT_EQ(text->document()->defaultFont().pointSizeF(), before);
    EXPECT_EQ(text->verticalScrollBar()->value(), 0);
    // A sent event is not the user's own wheel and is not passed on to the parents, so the tabs
    // get a turn of their own.
    turn(manager.get());
    EXPECT_GT(text->document()->defaultFont().pointSizeF(), before);
}

}  // namespace
