// The translation panel: the library "libtrans.so.1" found beside the program or
// in its "lib" folder and loaded by that path; the dock made on first use under
// the preview, kept in step with the tool menu's translate action (its close
// button unchecks it; minimising changes nothing); text sent to it without "/";
// the one-time network warning, read through the probe's address (a local server
// here, so nothing leaves the machine); and a missing library or one that gives
// no panel, which leave the window running with translation off. With a screenshot.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <memory>

#include "ModalDriver.h"
#include "RecordingHttpServer.h"
#include "Screenshot.h"
#include "WindowTestSetup.h"
#include "client/LocalServiceNames.h"
#include "front/MsgLoop.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "window/SXGUI.h"
#include "window/TranslatorDock.h"

namespace {

using sxtest::ModalDriver;

class TranslatorDockTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sxtest::UseTestLanguagePack());
        QFile::remove(GuiSocketPath());
        InitSettings();
        ASSERT_TRUE(m_server.Started());
        // A reachable probe: no warning unless a test takes the address away.
        ASSERT_TRUE(SetSettingValue(kSettingNetworkProbeUrl, m_server.BaseUrl()));
        CTranslatorDock::SetLibraryFolder(QString::fromLatin1(SX_TRANS_DIR));
    }
    void TearDown() override {
        m_window.reset();
        CTranslatorDock::SetLibraryFolder(QString());
        SetSettingValue(kSettingNetworkProbeUrl, QString());
        ReleaseSettings();  // as the process started: later tests make their own
    }

    CSXGUI& MakeWindow() {
        m_window = std::make_unique<CSXGUI>(false);
        m_window->Init();
        m_window->show();
        return *m_window;
    }
    QAction* Translate() { return m_window->findChild<QAction*>(QStringLiteral("act1216")); }
    QDockWidget* Dock() {
        return m_window->findChild<QDockWidget*>(QStringLiteral("m_widgetTranslator"));
    }
    QString PanelText() {
        auto* text = Dock()->findChild<QPlainTextEdit*>(QStringLiteral("translatorSource"));
        return text != nullptr ? text->toPlainText() : QStringLiteral("<no panel>");
    }

    sxtest::RecordingHttpServer m_server;
    std::unique_ptr<CSXGUI> m_window;
};

TEST_F(TranslatorDockTest, TheLibraryIsFoundBesideTheProgramOrInItsLibFolderOnly) {
    QTemporaryDir beside;
    QTemporaryDir inLib;
    QTemporaryDir none;
    const QString library = QString::fromLatin1(SX_TRANS_DIR) + "/libtrans.so.1";
    ASSERT_TRUE(QFile::copy(library, beside.filePath("libtrans.so.1")));
    ASSERT_TRUE(QDir(inLib.path()).mkdir("lib"));
    ASSERT_TRUE(QFile::copy(library, inLib.filePath("lib/libtrans.so.1")));
    // Another name or a folder of that name does not count.
    ASSERT_TRUE(QFile::copy(library, none.filePath("libtrans.so")));
    ASSERT_TRUE(QDir(none.path()).mkpath("lib/libtrans.so.1"));
    EXPECT_EQ(CTranslatorDock::FindLibrary(beside.path()), beside.filePath("libtrans.so.1"));
    EXPECT_EQ(CTranslatorDock::FindLibrary(inLib.path()), inLib.filePath("lib/libtrans.so.1"));
    EXPECT_EQ(CTranslatorDock::FindLibrary(none.path()), QString());
}

TEST_F(TranslatorDockTest, TheDockFollowsTheActionAndTheActionTheDock) {
    CSXGUI& window = MakeWindow();
    ASSERT_TRUE(Translate()->isEnabled());
    EXPECT_EQ(Dock(), nullptr);  // made on first use
    ModalDriver driver;
    Translate()->setChecked(true);
    ASSERT_NE(Dock(), nullptr);
    EXPECT_TRUE(Dock()->isVisible());
    EXPECT_EQ(Dock()->parent(), window.findChild<QMainWindow*>("m_mainWndViewer"));
    EXPECT_EQ(Dock()->windowTitle(), "⟦1216⟧");
    EXPECT_EQ(window.findChild<QMainWindow*>("m_mainWndViewer")->dockWidgetArea(Dock()),
              Qt::BottomDockWidgetArea);
    // Its own close button hides it and unchecks the entry; the entry shows it again.
    Dock()->close();
    EXPECT_FALSE(Translate()->isChecked());
    Translate()->setChecked(true);
    EXPECT_TRUE(Dock()->isVisible());
    Translate()->setChecked(false);
    EXPECT_TRUE(Dock()->isHidden());
    Translate()->setChecked(true);
    // Minimising hides the dock; the entry stays checked.
    window.showMinimized();
    emit Dock()->visibilityChanged(false);
    EXPECT_TRUE(Translate()->isChecked());
    window.showNormal();
    EXPECT_TRUE(driver.Records().isEmpty()) << "the probe answered";
}

TEST_F(TranslatorDockTest, TextToTranslateReachesThePanelWithoutSlashes) {
    MakeWindow();
    m_window->MsgLoop()->DoTranslate(QStringLiteral("a/b and c//d"));
    ASSERT_NE(Dock(), nullptr);
    EXPECT_TRUE(Dock()->isVisible());
    EXPECT_EQ(PanelText(), "ab and cd");
    // The dock's showing checked the entry.
    EXPECT_TRUE(Translate()->isChecked());
    m_window->resize(900, 600);
    EXPECT_FALSE(sxtest::SaveScreenshot(m_window.get(), "window", "translation-dock").isNull());
}

TEST_F(TranslatorDockTest, AnUnreachableNetworkIsReportedOnFirstUseOnly) {
    ASSERT_TRUE(SetSettingValue(kSettingNetworkProbeUrl, QString()));
    MakeWindow();
    ModalDriver driver;
    Translate()->setChecked(true);
    Translate()->setChecked(false);
    Translate()->setChecked(true);
    ASSERT_EQ(driver.Records().size(), 1);
    EXPECT_EQ(driver.Records()[0].textIds, QStringList({"1049", "1218"}));
    // The panel is there all the same.
    EXPECT_NE(Dock(), nullptr);
    EXPECT_TRUE(m_server.Requests().isEmpty());
}

// A folder without the library, or a library that gives no panel: the window
// works, translation is off and requests for it do nothing.
TEST_F(TranslatorDockTest, WithoutAPanelTranslationIsOffAndTheWindowRuns) {
    QTemporaryDir empty;
    const struct {
        QString folder;
        bool availableAtStart;
    } cases[] = {{empty.path(), false}, {QString::fromLatin1(SX_NULL_TRANS_DIR), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        CTranslatorDock::SetLibraryFolder(c.folder);
        MakeWindow();
        EXPECT_EQ(Translate()->isEnabled(), c.availableAtStart);
        ModalDriver driver;
        m_window->MsgLoop()->DoTranslate(QStringLiteral("a/b"));
        Translate()->setChecked(true);
        EXPECT_EQ(Dock(), nullptr);
        EXPECT_FALSE(Translate()->isEnabled());
        EXPECT_FALSE(Translate()->isChecked());
        EXPECT_TRUE(driver.Records().isEmpty());
        m_window.reset();
    }
}

}  // namespace
