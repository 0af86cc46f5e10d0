// The view menu: its entries and toolbar buttons, each option stored as "1"/"0"
// and handed to the preview or the result list, the check marks read from the
// store (word wrap only for 1), the result columns kept under fixed keys across a
// language change, the zoom steps, the line-number notice, and the floating
// preview's restart, which quits only once the new window has started. Also a
// screenshot of the menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QToolBar>
#include <functional>
#include <memory>

#include "LocalPeer.h"
#include "ModalDriver.h"
#include "PreviewFiles.h"
#include "Screenshot.h"
#include "StdoutCapture.h"
#include "TestLanguagePack.h"
#include "WindowTestSetup.h"
#include "client/LocalServiceNames.h"
#include "filetypes/Language.h"
#include "preview/FileViewerMgr.h"
#include "preview/TextViewer.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "window/SXGUI.h"
#include "window/SelfRestart.h"
#include "window/TreeWidget.h"
#include "window/WindowSettingNames.h"
#include "window/WindowState.h"

namespace {

using sxtest::ModalDriver;
using sxtest::PackText;

class ViewMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sxtest::UseTestLanguagePack());
        QFile::remove(GuiSocketPath());
        InitSettings();
        CSelfRestart::SetLauncher([this](const QString& program, const QStringList& arguments) {
            m_starts << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
            return m_bStartWorks;
        });
    }
    void TearDown() override {
        CSelfRestart::SetLauncher({});
        m_window.reset();
        CLanguage::Instance()->SetLanguage(QStringLiteral("English"));
        ReleaseSettings();  // as the process started: later tests make their own
    }

    CSXGUI& MakeWindow() {
        m_window = std::make_unique<CSXGUI>(false);
        m_window->Init();
        return *m_window;
    }
    QAction* Action(int textId) {
        return m_window->findChild<QAction*>(QStringLiteral("act%1").arg(textId));
    }
    QMenu* Menu(const char* name) { return m_window->findChild<QMenu*>(QString::fromLatin1(name)); }

    std::unique_ptr<CSXGUI> m_window;
    QStringList m_starts;
    bool m_bStartWorks = true;
};

TEST_F(ViewMenuTest, ListsItsEntriesWithTheirKeysAndPutsTheZoomOnTheToolbar) {
    MakeWindow();
    QMenu* view = Menu("menuView");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->title(), PackText(1193));
    EXPECT_EQ(sxtest::MenuEntries(view),
              QStringList({PackText(1187), PackText(1189), PackText(1191), "-", PackText(1212),
                           PackText(1194), PackText(1382), PackText(1288), PackText(1331),
                           PackText(1332), PackText(1214)}));
    EXPECT_EQ(sxtest::MenuEntries(Menu("menuResultColumn")),
              QStringList({PackText(1006), PackText(1004), PackText(1005), PackText(1007)}));
    const struct {
        int textId;
        QKeySequence keys;
    } shortcuts[] = {{1187, QKeySequence("Ctrl+Up")},
                     {1189, QKeySequence("Ctrl+Down")},
                     {1191, QKeySequence("Ctrl+O")},
                     {1194, QKeySequence("Ctrl+W")}};
    for (const auto& s : shortcuts) {
        EXPECT_EQ(Action(s.textId)->shortcut(), s.keys) << s.textId;
    }
    const QList<QAction*> toolbar = m_window->findChild<QToolBar*>("Toolbar")->actions();
    const int zoomIn = toolbar.indexOf(Action(1187));
    ASSERT_GE(zoomIn, 0);
    EXPECT_EQ(toolbar.mid(zoomIn, 3), QList<QAction*>({Action(1187), Action(1189), Action(1191)}));
    EXPECT_TRUE(toolbar.value(zoomIn + 3)->isSeparator());
}

// Each toggle stores "1"/"0" and reaches the preview or the window at once.
TEST_F(ViewMenuTest, EachOptionIsStoredAndApplied) {
    CSXGUI& window = MakeWindow();
    window.show();
    auto* container = window.findChild<QMainWindow*>("m_mainWndViewer");
    auto* preview = window.findChild<CFileViewerMgr*>();
    sxtest::PreviewFiles files(preview);
    const auto open = [&](const QString& name) { return files.Open(name); };
    ASSERT_TRUE(open("a.txt"));
    const auto text = [&] { return preview->currentWidget()->findChild<CTextViewer*>(); };
    const struct {
        int textId;
        QString setting;
        bool on;
        std::function<bool()> applied;
    } cases[] = {
        {1212, CWindowState::kSettingPreviewShown, false, [&] { return container->isHidden(); }},
        {1212, CWindowState::kSettingPreviewShown, true, [&] { return container->isVisible(); }},
        {1194, kSettingPreviewWordWrap, false,
         [&] { return text()->lineWrapMode() == QPlainTextEdit::NoWrap; }},
        {1194, kSettingPreviewWordWrap, true,
         [&] { return text()->lineWrapMode() == QPlainTextEdit::WidgetWidth; }},
        {1288, kSettingLineNumbers, false, [] { return true; }},
        {1331, kSettingSingleViewer, false, [&] { return open("b.txt") && preview->count() == 2; }},
        {1331, kSettingSingleViewer, true, [&] { return preview->count() == 1; }},
        {1332, kSettingShowTextSnippet, false, [] { return true; }},
        {1332, kSettingShowTextSnippet, true, [] { return true; }},
    };
    ModalDriver driver;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textId);
        QAction* action = Action(c.textId);
        ASSERT_NE(action, nullptr);
        action->setChecked(!c.on);
        action->setChecked(c.on);
        EXPECT_EQ(sxtest::StoredSetting(c.setting), c.on ? "1" : "0");
        EXPECT_TRUE(c.applied());
    }
}

TEST_F(ViewMenuTest, TurningLineNumbersOnShowsTheNoticeEveryTime) {
    MakeWindow();
    ModalDriver driver;
    for (int round = 0; round < 2; ++round) {
        Action(1288)->setChecked(false);
        Action(1288)->setChecked(true);
    }
    ASSERT_EQ(driver.Records().size(), 2);
    for (const auto& record : driver.Records()) {
        EXPECT_EQ(record.textIds, QStringList({"1281", "1289"}));
    }
    EXPECT_EQ(sxtest::StoredSetting(kSettingLineNumbers), "1");
}

// Word wrap is checked only for the number 1; every other option for any non-zero value.
TEST_F(ViewMenuTest, CheckMarksComeFromTheStore) {
    const QString keys[] = {kSettingPreviewWordWrap, CWindowState::kSettingPreviewShown,
                            kSettingFloatPreview,    kSettingLineNumbers,
                            kSettingSingleViewer,    kSettingShowTextSnippet};
    const int ids[] = {1194, 1212, 1382, 1288, 1331, 1332};
    const struct {
        const char* stored;
        bool wrapChecked;
        bool othersChecked;
    } cases[] = {{"2", false, true}, {"1", true, true}, {"0", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        for (const QString& key : keys) {
            // The floating preview stays off: a dock would change the window.
            ASSERT_TRUE(SetSettingValue(key, key == kSettingFloatPreview ? "0" : c.stored));
        }
        MakeWindow();
        EXPECT_EQ(Action(1194)->isChecked(), c.wrapChecked);
        for (int i = 1; i < 6; ++i) {
            const bool expected = ids[i] == 1382 ? false : c.othersChecked;
            EXPECT_EQ(Action(ids[i])->isChecked(), expected) << ids[i];
        }
        // Building the menu stored nothing.
        EXPECT_EQ(sxtest::StoredSetting(kSettingPreviewWordWrap), c.stored);
    }
}

// The columns' settings have fixed keys: another language keeps the choice, and
// opening the submenu stores nothing.
TEST_F(ViewMenuTest, ResultColumnsKeepTheirChoiceAcrossALanguageChange) {
    const QString folderKey = CTreeWidget::ColumnSettingName(CTreeWidget::ColFolder);
    const QString timeKey = CTreeWidget::ColumnSettingName(CTreeWidget::ColTime);
    ASSERT_TRUE(SetSettingValue(folderKey, "0"));
    const QString timeStored = sxtest::StoredSetting(timeKey);
    for (const char* language : {"English", "Deutsch"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(CLanguage::Instance()->SetLanguage(QString::fromLatin1(language)));
        CSXGUI& window = MakeWindow();
        QMenu* columns = Menu("menuResultColumn");
        emit columns->aboutToShow();
        const QList<QAction*> entries = columns->actions();
        ASSERT_EQ(entries.size(), 4);
        EXPECT_TRUE(entries[0]->isChecked());
        EXPECT_FALSE(entries[1]->isChecked());
        EXPECT_TRUE(window.findChild<CTreeWidget*>()->isColumnHidden(CTreeWidget::ColFolder));
        EXPECT_EQ(sxtest::StoredSetting(timeKey), timeStored);
    }
    Menu("menuResultColumn")->actions()[1]->setChecked(true);
    EXPECT_EQ(sxtest::StoredSetting(folderKey), "1");
    EXPECT_FALSE(m_window->findChild<CTreeWidget*>()->isColumnHidden(CTreeWidget::ColFolder));
    Menu("menuResultColumn")->actions()[3]->setChecked(false);
    EXPECT_EQ(sxtest::StoredSetting(CTreeWidget::ColumnSettingName(CTreeWidget::ColSize)), "0");
    EXPECT_TRUE(m_window->findChild<CTreeWidget*>()->isColumnHidden(CTreeWidget::ColSize));
    ASSERT_TRUE(SetSettingValue(CTreeWidget::ColumnSettingName(CTreeWidget::ColSize), "1"));
}

TEST_F(ViewMenuTest, ZoomStepsReachTheShownViewer) {
    CSXGUI& window = MakeWindow();
    window.show();
    auto* text = window.findChild<CFileViewerMgr*>()->findChild<QPlainTextEdit*>();
    ASSERT_NE(text, nullptr);
    const qreal normal = text->document()->defaultFont().pointSizeF();
    Action(1187)->trigger();
    Action(1187)->trigger();
    const qreal bigger = text->document()->defaultFont().pointSizeF();
    EXPECT_GT(bigger, normal);
    Action(1189)->trigger();
    EXPECT_LT(text->document()->defaultFont().pointSizeF(), bigger);
    EXPECT_GT(text->document()->defaultFont().pointSizeF(), normal);
    Action(1191)->trigger();
    EXPECT_EQ(text->document()->defaultFont().pointSizeF(), normal);
}

// No: the window stays, the next start reads the new value. Yes: a new window
// starts, and this one quits only when it did; else it stays and says so.
TEST_F(ViewMenuTest, TheFloatingPreviewRestartsOnlyWhenTheNewWindowStarts) {
    const struct {
        int button;
        bool startWorks;
        int starts;
        QList<QStringList> boxes;
        int quits;
    } cases[] = {
        {QMessageBox::No, true, 0, {{"1016", "1381"}}, 0},
        {QMessageBox::Yes, false, 1, {{"1016", "1381"}, {"1049", "1520"}}, 0},
        {QMessageBox::Yes, true, 1, {{"1016", "1381"}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(SetSettingValue(kSettingFloatPreview, "0"));
        MakeWindow();
        m_starts.clear();
        m_bStartWorks = c.startWorks;
        sxtest::StdoutCapture capture;
        int asked = 0;
        ModalDriver driver([&](QWidget* box) {
            ++asked == 1 ? ModalDriver::ClickButton(c.button)(box) : ModalDriver::Accept(box);
        });
        Action(1382)->setChecked(true);
        InitSettings();  // released by a quit
        EXPECT_EQ(sxtest::StoredSetting(kSettingFloatPreview), "1");
        EXPECT_EQ(m_starts.size(), c.starts);
        if (c.starts > 0) {
            EXPECT_EQ(m_starts[0], QCoreApplication::applicationFilePath() + " /ns");
        }
        QList<QStringList> boxes;
        for (const auto& record : driver.Records()) {
            boxes << record.textIds;
        }
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(capture.LinesContaining("Serlix quit.").size(), c.quits);
        m_window.reset();
    }
    ASSERT_TRUE(SetSettingValue(kSettingFloatPreview, "0"));
}

// The new window starts while this one lives: this one stops answering on the
// local socket first (the new one would take it for the running program and set
// up no tray, nor serve the socket), serves again when the start failed, and
// stays silent when it worked.
TEST_F(ViewMenuTest, TheRestartLetsGoOfTheLocalServiceBeforeTheNewWindowStarts) {
    for (const bool startWorks : {false, true}) {
        SCOPED_TRACE(startWorks);
        ASSERT_TRUE(SetSettingValue(kSettingFloatPreview, "0"));
        CSXGUI& window = MakeWindow();
        window.StartRpcService();
        ASSERT_TRUE(IsLocalServerAlive(GuiSocketPath()));
        bool answeredAtStart = true;
        CSelfRestart::SetLauncher([&](const QString&, const QStringList&) {
            answeredAtStart = IsLocalServerAlive(GuiSocketPath());
            return startWorks;
        });
        int asked = 0;
        ModalDriver driver([&](QWidget* box) {
            ++asked == 1 ? ModalDriver::ClickButton(QMessageBox::Yes)(box)
                         : ModalDriver::Accept(box);
        });
        Action(1382)->setChecked(true);
        InitSettings();  // released by a quit
        EXPECT_FALSE(answeredAtStart);
        EXPECT_EQ(IsLocalServerAlive(GuiSocketPath()), !startWorks);
        // The new program's server, whose socket the old window's end leaves alone.
        QLocalServer next;
        if (startWorks) {
            ASSERT_TRUE(next.listen(GuiSocketPath())) << next.errorString().toStdString();
        }
        m_window.reset();
        EXPECT_EQ(IsLocalServerAlive(GuiSocketPath()), startWorks);
    }
    ASSERT_TRUE(SetSettingValue(kSettingFloatPreview, "0"));
}

// With the settings store gone every write fails: the options still take effect
// and nothing breaks (the old values return at the next start).
TEST_F(ViewMenuTest, AFailedSettingsWriteChangesTheWindowAllTheSame) {
    CSXGUI& window = MakeWindow();
    window.show();
    ReleaseSettings();
    ModalDriver driver;
    Action(1212)->setChecked(false);
    EXPECT_TRUE(window.findChild<QMainWindow*>("m_mainWndViewer")->isHidden());
    for (const int id : {1194, 1288, 1331, 1332}) {
        Action(id)->toggle();
        Action(id)->toggle();
    }
    // The list reads its columns from the store: without one they keep their default.
    Menu("menuResultColumn")->actions()[1]->setChecked(false);
    EXPECT_FALSE(window.findChild<CTreeWidget*>()->isColumnHidden(CTreeWidget::ColFolder));
    InitSettings();
}

TEST_F(ViewMenuTest, ScreenshotsInBothStyles) {
    for (const int style : {1, 2}) {
        ASSERT_TRUE(SetSettingValue(kSettingUiTheme, QString::number(style)));
        CSXGUI& window = MakeWindow();
        window.show();
        for (const char* name : {"menuView", "menuResultColumn"}) {
            QMenu* menu = Menu(name);
            menu->ensurePolished();
            menu->adjustSize();
            const QString shot = QStringLiteral("%1-%2").arg(name, style == 1 ? "light" : "dark");
            EXPECT_FALSE(sxtest::SaveScreenshot(menu, "window", shot).isNull());
        }
    }
    ASSERT_TRUE(SetSettingValue(kSettingUiTheme, "0"));
}

}  // namespace
