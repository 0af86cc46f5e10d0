// What the window keeps between runs and how it quits: histories (entries with
// ";" and "\" inside come back whole, a cleared history stays cleared), the list's
// header (a damaged width comes back at 250, sorted by score), the splitter, the
// geometry and the counters survive a quit and a new window; quitting during a
// search waits for the search threads, saves, releases the settings store and ends
// the event loop in well under the forced-exit time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QSplitter>
#include <QTimer>
#include <memory>

#include "FrontVolumes.h"
#include "ModalDriver.h"
#include "TestEnvironment.h"
#include "WindowTestSetup.h"
#include "WindowVolumesTest.h"
#include "front/MsgLoopGlobal.h"
#include "front/SearchMgr.h"
#include "search/SearchHit.h"
#include "settings/SettingAccess.h"
#include "window/DirBoxFiller.h"
#include "window/HistoryList.h"
#include "window/InputHistory.h"
#include "window/SXGUI.h"
#include "window/TreeWidget.h"
#include "window/WindowSettingNames.h"
#include "window/WindowState.h"

namespace {

using sxtest::WaitUntil;

bool Pump(const std::function<bool()>& done) {
    return WaitUntil([&done] {
        QApplication::processEvents();
        return done();
    });
}

QString Stored(const char* key) {
    QString value;
    return GetSettingValue(QLatin1String(key), value) ? value : QStringLiteral("<none>");
}

TEST(HistoryListTest, EntriesWithSeparatorsOrEscapesComeBackWhole) {
    const QList<QStringList> kCases = {
        {},
        {"plain", "two words"},
        {"a;b", "c\\d", "\\;", ";", "\\", "end\\"},
        {"/home/u/x;y/", "C:\\dir"},
    };
    for (const QStringList& entries : kCases) {
        const QString stored = CHistoryList::Join(entries);
        EXPECT_EQ(CHistoryList::Split(stored), entries) << stored.toStdString();
    }
    // Lists stored before escaping read as they always did.
    EXPECT_EQ(CHistoryList::Split("a;b;;c;"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(CHistoryList::Join({"x"}), "x;");
}

class WindowStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sxtest::UseTestLanguagePack());
        InitSettings();
    }
    void TearDown() override {
        m_window.reset();
        ReleaseSettings();
    }

    CSXGUI& MakeWindow() {
        m_window = std::make_unique<CSXGUI>(false);
        m_window->Init();
        return *m_window;
    }
    QComboBox* Box(const char* name) {
        return m_window->findChild<QComboBox*>(QString::fromLatin1(name));
    }
    CTreeWidget* List() { return m_window->findChild<CTreeWidget*>(); }
    QSplitter* Splitter() { return qobject_cast<QSplitter*>(m_window->centralWidget()); }

    // Quits the window as the file menu does; then a new process would start.
    void QuitAndRestart() {
        QMetaObject::invokeMethod(m_window.get(), "onQuit");
        EXPECT_FALSE(IsSettingsInited());
        m_window.reset();
        InitSettings();
        MakeWindow();
    }

    std::unique_ptr<CSXGUI> m_window;
};

TEST_F(WindowStateTest, QuitAndRestartBringBackHistoriesHeaderSplitterGeometryAndCounters) {
    ASSERT_TRUE(SetSettingValue(QLatin1String(kSettingSearchCount), "7"));
    ASSERT_TRUE(SetSettingValue(QLatin1String(kSettingPreviewCount), "3"));
    MakeWindow();
    const QStringList patterns = {"a;b", "c\\d", "plain"};
    const QStringList folders = {"/tmp/x;y/"};
    CDirBoxFiller::AppendHistory(Box("m_comboPattern"), patterns);
    CDirBoxFiller::AppendHistory(Box("m_comboDir"), folders);
    m_window->resize(900, 640);
    m_window->show();
    ASSERT_TRUE(Pump([this] { return m_window->isVisible(); }));
    Splitter()->setSizes({300, 580});
    const QList<int> splitterSizes = Splitter()->sizes();
    List()->header()->resizeSection(CTreeWidget::ColFolder, 20000);
    List()->header()->resizeSection(CTreeWidget::ColTime, 123);

    QuitAndRestart();
    EXPECT_EQ(Stored(kSettingPatternHistory), "a\\;b;c\\\\d;plain;");
    m_window->show();
    ASSERT_TRUE(Pump([this] { return m_window->isVisible(); }));
    EXPECT_EQ(m_window->size(), QSize(900, 640));
    EXPECT_EQ(Splitter()->sizes(), splitterSizes);
    EXPECT_EQ(List()->header()->sectionSize(CTreeWidget::ColTime), 123);
    EXPECT_EQ(List()->header()->sectionSize(CTreeWidget::ColFolder), CWindowState::kColumnWidth);
    EXPECT_EQ(List()->header()->sortIndicatorSection(), CTreeWidget::ColScore);
    EXPECT_EQ(List()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    CInputHistory::Restore(Box("m_comboPattern"), kSettingPatternHistory, kSettingLastPattern,
                           true);
    CInputHistory::Restore(Box("m_comboDir"), kSettingDirHistory, kSettingLastDir, false);
    EXPECT_EQ(CDirBoxFiller::HistoryTexts(Box("m_comboPattern")), patterns);
    EXPECT_EQ(CDirBoxFiller::HistoryTexts(Box("m_comboDir")), folders);

    // The counters came back: the next quit stores them again.
    QuitAndRestart();
    EXPECT_EQ(Stored(kSettingSearchCount), "7");
    EXPECT_EQ(Stored(kSettingPreviewCount), "3");
}

TEST_F(WindowStateTest, NothingStoredOrDamagedLeavesTheWindowAsBuilt) {
    ASSERT_TRUE(SetSettingValue(QLatin1String(kSettingSearchCount), "many"));
    ASSERT_TRUE(SetSettingValue(QLatin1String(CWindowState::kSettingGeometry), "zz-not-hex"));
    const QSize built = MakeWindow().size();
    EXPECT_EQ(m_window->size(), built);
    // An empty history is written empty: a cleared history stays cleared.
    QuitAndRestart();
    EXPECT_EQ(Stored(kSettingPatternHistory), "");
    EXPECT_EQ(Stored(kSettingNameHistory), "");
    EXPECT_EQ(Stored(kSettingSearchCount), "0");
}

class QuitDuringSearchTest : public sxtest::WindowVolumesTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WindowVolumesTest::SetUp());
        m_driver = std::make_unique<sxtest::ModalDriver>(sxtest::DeclineServiceStart());
        CSearchMgr::Instance()->Release();
    }
    void TearDown() override {
        m_gui.reset();
        m_driver.reset();
        sxtest::RemoveServiceStandIn();
        CSearchMgr::Instance()->Release();
        WindowVolumesTest::TearDown();
    }

    std::unique_ptr<CSXGUI> m_gui;
    std::unique_ptr<sxtest::ModalDriver> m_driver;
};

TEST_F(QuitDuringSearchTest, QuitWaitsForTheSearchSavesAndEndsTheLoopInTime) {
    sxtest::Docs docs;
    for (int i = 0; i < 400; ++i) {
        docs.append({QStringLiteral("doc%1.txt").arg(i), QStringLiteral("alpha word %1").arg(i)});
    }
    AddVolume("many", docs);
    m_gui = std::make_unique<CSXGUI>(false);
    m_gui->Init();
    m_gui->show();
    m_gui->StartLoading();
    ASSERT_TRUE(Pump([this] { return m_gui->IsIndexLoaded(); }));
    m_gui->setSearchType(SEARCH_OPERATOR);
    m_gui->setSearchPattern("alpha");

    // In the program's event loop, as the file menu's Quit runs.
    QEventLoop loop;
    QElapsedTimer clock;
    QTimer::singleShot(0, m_gui.get(), [this, &clock] {
        QMetaObject::invokeMethod(m_gui.get(), "onSearch");
        clock.start();
        QMetaObject::invokeMethod(m_gui.get(), "onQuit");
    });
    QTimer::singleShot(30000, &loop, [&loop] { loop.exit(2); });
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(IsSettingsInited());
    // The window is gone before the forced exit could fire.
    m_gui.reset();
    InitSettings();
    EXPECT_EQ(Stored(kSettingPatternHistory).contains("alpha"), true);
}

TEST_F(QuitDuringSearchTest, AnIndexChangeAfterTheQuitReachesNothing) {
    AddVolume("one", {{QStringLiteral("a.txt"), QStringLiteral("alpha")}});
    m_gui = std::make_unique<CSXGUI>(false);
    m_gui->Init();
    m_gui->StartLoading();
    ASSERT_TRUE(Pump([this] { return m_gui->IsIndexLoaded(); }));
    QMetaObject::invokeMethod(m_gui.get(), "onQuit");
    // The status bar keeps polling until the window is gone.
    emit CMsgLoopGlobal::Instance()->msgIndexChanged();
    emit CMsgLoopGlobal::Instance()->msgReloadExts();
    QCoreApplication::processEvents();
    m_gui.reset();
    InitSettings();
}

}  // namespace
