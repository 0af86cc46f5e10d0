// The toolbar's view history: Back and Forward over the previews opened since the
// last search, with their menus and their enable table; a record shown again moves
// to the end; a menu choice shows a record without moving the position; a record
// whose tab was closed opens again; equality ignores the viewer; a new search
// drops everything.
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QToolBar>
#include <functional>
#include <memory>

#include "PreviewFiles.h"
#include "TestEnvironment.h"
#include "WindowTestSetup.h"
#include "client/LocalServiceNames.h"
#include "preview/FileViewerMgr.h"
#include "settings/SettingAccess.h"
#include "window/SXGUI.h"
#include "window/ViewHistory.h"
#include "window/WindowSettingNames.h"

namespace {

using Record = CFileViewerMgr::ViewerInfo;

class ViewHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sxtest::UseTestLanguagePack());
        QFile::remove(GuiSocketPath());
        InitSettings();
        // A tab per result, so records keep their viewers.
        ASSERT_TRUE(SetSettingValue(kSettingSingleViewer, "0"));
        m_window = std::make_unique<CSXGUI>(false);
        m_window->Init();
        m_window->show();
        m_preview = m_window->findChild<CFileViewerMgr*>();
        m_history = m_window->findChild<CViewHistory*>();
        ASSERT_NE(m_history, nullptr);
        m_files = std::make_unique<sxtest::PreviewFiles>(m_preview);
    }

    void TearDown() override {
        m_window.reset();
        ReleaseSettings();  // as the process started: later tests make their own
    }

    // Opens name as a click on a result does: the preview, then its record.
    void View(const QString& name) {
        ASSERT_TRUE(m_files->Open(name)) << name.toStdString();
        m_history->SetFollowNewest(true);
        ASSERT_TRUE(QMetaObject::invokeMethod(
            m_window.get(), "addFileViweRecord",
            Q_ARG(CFileViewerMgr::ViewerInfo, m_preview->GetViewerInfo())));
    }
    QAction* Back() { return m_window->findChild<QAction*>("act1260"); }
    QAction* Forward() { return m_window->findChild<QAction*>("act1261"); }
    QStringList MenuEntries(QAction* button) {
        emit button->menu()->aboutToShow();
        QStringList entries;
        for (QAction* entry : button->menu()->actions()) {
            entries << QStringLiteral("%1:%2").arg(entry->text()).arg(entry->data().toInt());
        }
        return entries;
    }
    QString Buttons() {
        return QStringLiteral("%1%2").arg(Back()->isEnabled() ? "B" : "-",
                                          Forward()->isEnabled() ? "F" : "-");
    }

    std::unique_ptr<CSXGUI> m_window;
    CFileViewerMgr* m_preview = nullptr;
    CViewHistory* m_history = nullptr;
    std::unique_ptr<sxtest::PreviewFiles> m_files;
};

TEST_F(ViewHistoryTest, BackAndForwardWalkThreeRecordsWithTheirMenus) {
    const QList<QAction*> toolbar = m_window->findChild<QToolBar*>("Toolbar")->actions();
    ASSERT_GE(toolbar.size(), 4);
    EXPECT_EQ(toolbar.mid(0, 2), QList<QAction*>({Back(), Forward()}));
    EXPECT_EQ(toolbar[2]->objectName(), "act1437");
    EXPECT_EQ(toolbar[2]->shortcut(), QKeySequence("Ctrl+H"));
    EXPECT_TRUE(toolbar[3]->isSeparator());
    EXPECT_EQ(Back()->shortcuts(), QKeySequence::keyBindings(QKeySequence::Back));
    EXPECT_EQ(Buttons(), "--");
    View("A.txt");
    EXPECT_EQ(Buttons(), "--");  // one record: nowhere to go
    View("B.txt");
    View("C.txt");
    EXPECT_EQ(Buttons(), "B-");
    EXPECT_EQ(MenuEntries(Back()), QStringList({"A.txt:0", "B.txt:1"}));
    EXPECT_TRUE(MenuEntries(Forward()).isEmpty());

    Back()->trigger();
    EXPECT_TRUE(m_files->Shows("B.txt"));
    EXPECT_EQ(Buttons(), "BF");
    Back()->trigger();
    EXPECT_TRUE(m_files->Shows("A.txt"));
    EXPECT_EQ(Buttons(), "-F");
    EXPECT_EQ(m_history->Position(), 0);
    Back()->trigger();  // nothing before the first
    EXPECT_EQ(m_history->Position(), 0);
    EXPECT_EQ(MenuEntries(Forward()), QStringList({"B.txt:1", "C.txt:2"}));

    // A menu choice shows its record; the position and the buttons stay.
    Forward()->menu()->actions().last()->trigger();
    EXPECT_TRUE(m_files->Shows("C.txt"));
    EXPECT_EQ(m_history->Position(), 0);
    EXPECT_EQ(Buttons(), "-F");

    Forward()->trigger();
    EXPECT_TRUE(m_files->Shows("B.txt"));
    // A shown again from the results moves to the end and becomes current.
    View("A.txt");
    EXPECT_EQ(MenuEntries(Back()), QStringList({"B.txt:0", "C.txt:1"}));
    EXPECT_EQ(m_history->Position(), 2);
    EXPECT_EQ(Buttons(), "B-");
}

TEST_F(ViewHistoryTest, ARecordWhoseTabWasClosedOpensAgain) {
    View("A.txt");
    View("B.txt");
    m_preview->onCloseViewer(m_preview->indexOf(m_history->Records()[0].viewer));
    ASSERT_TRUE(m_files->Shows("B.txt"));
    Back()->trigger();
    EXPECT_TRUE(sxtest::WaitUntil([this] { return m_files->Shows("A.txt"); }));
}

TEST_F(ViewHistoryTest, RecordsAreEqualWhateverTheirViewer) {
    const Record base{reinterpret_cast<QWidget*>(0x10), false, 2, "alpha", 7, "/d/a.txt", 0};
    const struct {
        const char* change;
        std::function<void(Record&)> apply;
        bool same;
    } cases[] = {
        {"viewer", [](Record& r) { r.viewer = nullptr; }, true},
        {"cua", [](Record& r) { r.cua = true; }, false},
        {"search type", [](Record& r) { r.searchType = 1; }, false},
        {"pattern", [](Record& r) { r.pattern = "beta"; }, false},
        {"file id", [](Record& r) { r.fileId = 8; }, false},
        {"file", [](Record& r) { r.file = "/d/b.txt"; }, false},
        {"library", [](Record& r) { r.remoteLibraryId = 3; }, false},
    };
    for (const auto& c : cases) {
        Record other = base;
        c.apply(other);
        EXPECT_EQ(CViewHistory::SameRecord(base, other), c.same) << c.change;
    }
    // Two records that differ in their viewer only are one record.
    m_history->Add(base);
    Record again = base;
    again.viewer = nullptr;
    m_history->Add(again);
    EXPECT_EQ(m_history->Records().size(), 1);
}

TEST_F(ViewHistoryTest, ANewSearchDropsTheRecordsAndEmptiesTheMenus) {
    View("A.txt");
    View("B.txt");
    View("C.txt");
    Back()->trigger();
    m_history->Clear();
    EXPECT_TRUE(m_history->Records().isEmpty());
    EXPECT_EQ(m_history->Position(), 0);
    EXPECT_EQ(Buttons(), "--");
    EXPECT_TRUE(MenuEntries(Back()).isEmpty());
    EXPECT_TRUE(MenuEntries(Forward()).isEmpty());
    // Following the newest again.
    View("A.txt");
    View("B.txt");
    EXPECT_EQ(m_history->Position(), 1);
}

}  // namespace
