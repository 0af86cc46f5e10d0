// The main window's history: the controller it makes as its child, and its
// history slot showing the quick-history window with a record just added.
#include <gtest/gtest.h>

#include <QFile>
#include <QTreeWidget>
#include <memory>

#include "MyTrack/HistoryController.h"
#include "MyTrack/QuickHistoryView.h"
#include "TestEnvironment.h"
#include "WindowTestSetup.h"
#include "core/AppPath.h"
#include "preview/FileViewerMgr.h"
#include "window/SXGUI.h"

namespace {

TEST(HistoryActionTest, TheHistorySlotShowsTheWindowsRecords) {
    ASSERT_TRUE(sxtest::UseTestLanguagePack());
    QFile::remove(GetPrivatePath(QStringLiteral("history.db")));
    auto window = std::make_unique<CSXGUI>(false);
    window->Init();
    auto* controller = window->findChild<CHistoryController*>();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->AddRecord(QStringLiteral("report"), QStringLiteral("a.txt"),
                                      QStringLiteral("/nowhere")));
    ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "onActHistory"));
    CQuickHistoryView* view = controller->View();
    ASSERT_TRUE(sxtest::WaitUntil([view] { return view->isVisible(); }));
    EXPECT_EQ(view->parentWidget(), window.get());
    ASSERT_EQ(view->GroupItem(TP_TODAY)->childCount(), 1);
    EXPECT_EQ(view->GroupItem(TP_TODAY)->child(0)->text(0), QStringLiteral("a.txt"));
    // A path the history gives up on (its file is gone) opens no preview tab.
    auto* preview = window->findChild<CFileViewerMgr*>();
    ASSERT_NE(preview, nullptr);
    const int tabs = preview->count();
    emit controller->msgShowFile(QString(), QStringLiteral("report"));
    EXPECT_EQ(preview->count(), tabs);
    window.reset();
    QFile::remove(GetPrivatePath(QStringLiteral("history.db")));
}

}  // namespace
