// The tool menu: its entries in order, what each action stores and changes at
// once, the schedule entries checked from the stored schedule, the questions
// before a schedule is switched off and before a restart, and the restarts of
// language, font and fit-to-DPI, which start this program's own file with "/ns"
// (recorded, never made) and quit through the window's quit. Also screenshots of
// the menus in the light and dark styles. No index service is installed: the
// actions that would start one find nothing to start.
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "ModalDriver.h"
#include "Screenshot.h"
#include "StdoutCapture.h"
#include "TestEnvironment.h"
#include "TestLanguagePack.h"
#include "WindowTestSetup.h"
#include "desktop/AutoStart.h"
#include "filetypemgr/ExtMgrDlg.h"
#include "filetypes/Language.h"
#include "filetypes/LanguageSetup.h"
#include "filetypes/Theme.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "system/SystemUtil.h"
#include "window/FontConfigDlg.h"
#include "window/IndexActions.h"
#include "window/SXGUI.h"
#include "window/SelfRestart.h"
#include "window/ServiceStateProbe.h"
#include "window/TimeDlg.h"
#include "window/ToolMenu.h"
#include "window/WindowSettingNames.h"

namespace {

using sxtest::ModalDriver;
using sxtest::PackText;

// One start asked of CSelfRestart, as its launcher received it. The launcher set in SetUp appends
// one of these instead of starting a process, so a test counts restarts by the size of m_starts.
struct Start {
    QString program;
    QStringList arguments;
};

// Each test stores the settings it wants read at start-up, then builds the window with MakeWindow
// and works on its menus and actions by object name. SetUp builds no window, because the tests
// differ in what must be stored before it.
class ToolMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sxtest::UseTestLanguagePack());
        InitSettings();
        // Installing a service writes an entry of the same name in a test
        // process (both are this program's): start without one.
        SetAutoStart(false, QString());
        // Has to be in place before an action can restart the program. Returning true reports the
        // start as made, so the caller goes on as after a real one.
        CSelfRestart::SetLauncher([this](const QString& program, const QStringList& arguments) {
            m_starts.push_back({program, arguments});
            return true;
        });
    }

    void TearDown() override {
        // The launcher in place captures this fixture, so it is replaced by an empty one before
        // the fixture goes; a restart in a later test would otherwise call into a destroyed
        // object.
        CSelfRestart::SetLauncher({});
        m_window.reset();
    }

    // Building again replaces the window: the new one is constructed first, the old one is
    // destroyed by the assignment, and Init runs when only the new one is left. Menu and action
    // pointers taken from the earlier window dangle after this call. Settings stored beforehand
    // are the ones the new window starts with.
    CSXGUI& MakeWindow() {
        m_window = std::make_unique<CSXGUI>(false);
        m_window->Init();
        return *m_window;
    }

    // Needs a window from MakeWindow. Gives null when the window has no menu of that name, so a
    // name that may be absent needs a check before use.
    QMenu* Menu(const char* name) { return m_window->findChild<QMenu*>(QString::fromLatin1(name)); }
    // Gives null for a name the window lacks; the test of a desktop without a context-menu entry
    // relies on that.
    QAction* Action(const char* name) {
        return m_window->findChild<QAction*>(QString::fromLatin1(name));
    }

    static QString Setting(const char* name) {
        // The marker lets a lookup that leaves the value alone show up in a failure message as
        // something other than a stored empty text.
        QString value = QStringLiteral("<none>");
        GetSettingValue(QString::fromLatin1(name), value);
        return value;
    }

    // Gives the first checked entry in menu order, or null when none is checked. A second checked
    // entry further down would go unnoticed.
    QAction* CheckedIn(const char* menuName) {
        for (QAction* action : Menu(menuName)->actions()) {
            if (action->isChecked()) {
                return action;
            }
        }
        return nullptr;
    }

    std::unique_ptr<CSXGUI> m_window;
    // In the order of the starts. MakeWindow does not clear it, so the counts run on over all
    // windows of one test.
    std::vector<Start> m_starts;
};

QString Pack(int id) {
    return PackText(id);
}

TEST_F(ToolMenuTest, ListsItsEntriesInOrderWithTheSyncButtonOnTheToolbar) {
    MakeWindow();
    QMenu* tool = Menu("menuTool");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->title(), Pack(1037));
    EXPECT_TRUE(m_window->menuBar()->actions().contains(tool->menuAction()));
    // Comparing the whole list fixes the order, the separators (shown as "-") and that there is no
    // further entry.
    EXPECT_EQ(sxtest::MenuEntries(tool),
              QStringList({Pack(1258), Pack(1123), Pack(1388), "-", Pack(1384), "-", Pack(1397),
                           "-", Pack(1039), "-", Pack(1118), Pack(1216), Pack(1262), Pack(1222),
                           Pack(1350), Pack(1210), Pack(1347)}));
    EXPECT_EQ(sxtest::MenuEntries(Menu("menuIndex")),
              QStringList({Pack(1139), Pack(1180), "GPU Booster", "-", Pack(1146), Pack(1140),
                           Pack(1220), "-", Pack(1147)}));
    EXPECT_EQ(
        sxtest::MenuEntries(Menu("m_menuSchedule")),
        QStringList({Pack(1141), Pack(1142), Pack(1143), Pack(1144), Pack(1145), Pack(1386)}));
    EXPECT_EQ(sxtest::MenuEntries(Menu("menuService")), QStringList({Pack(1148), Pack(1149)}));
    EXPECT_EQ(sxtest::MenuEntries(Menu("menuStyle")),
              QStringList({Pack(1264), Pack(1265), Pack(1266)}));
    EXPECT_EQ(sxtest::MenuEntries(Menu("menuLanguage")),
              QStringList({"Deutsch", "English", "עברית"}));
    EXPECT_EQ(Action("act1146")->shortcut(), QKeySequence(QStringLiteral("Alt+U")));
    EXPECT_TRUE(Action("act1139")->isEnabled());
    // The service is not running: it shows stopped, and no schedule can be chosen.
    EXPECT_TRUE(sxtest::WaitUntil([this] { return Action("act1149")->isChecked(); }));
    EXPECT_FALSE(Menu("m_menuSchedule")->isEnabled());

    QAction* sync = Action("actSyncButton");
    ASSERT_NE(sync, nullptr);
    EXPECT_TRUE(m_window->findChild<QToolBar*>("Toolbar")->actions().contains(sync));
    EXPECT_EQ(sxtest::MenuEntries(sync->menu()), QStringList({Pack(1276), Pack(1277)}));
    // The fit-to-DPI toggle is in no menu.
    QAction* fitDpi = Action("act1285");
    ASSERT_NE(fitDpi, nullptr);
    // An action without associated widgets sits on no menu and no toolbar; it can still be reached
    // by name and toggled.
    EXPECT_TRUE(fitDpi->associatedWidgets().isEmpty());
}

// Every entry's setting and what it changes at once.
TEST_F(ToolMenuTest, EachActionStoresItsSettingAndTakesEffect) {
    // Stored before the window is built, so that the check mark below shows the start-up reading
    // the setting and not a default.
    ASSERT_TRUE(SetSettingValue(kSettingSearchType, "4"));
    MakeWindow();
    EXPECT_TRUE(Action("act1388")->isChecked());  // the stored type
    auto* types = m_window->findChild<QComboBox*>("m_comboSearchType");
    // The rows run in order on one window, each from the state the row before left. Toggles
    // therefore come in pairs: act1384 stores "1" and then "0", act1347 switches autostart on and
    // then off. A row put between such a pair, or a changed order, shifts what is expected. A null
    // setting means that only the effect is checked; an effect that just returns true leaves the
    // stored value as the only check.
    const struct {
        const char* action;
        const char* setting;
        const char* stored;
        std::function<bool()> effect;
    } cases[] = {
        {"act1258", kSettingSearchType, "2", [&] { return types->currentData().toInt() == 2; }},
        {"act1123", kSettingSearchType, "1", [&] { return types->currentData().toInt() == 1; }},
        {"act1388", kSettingSearchType, "4", [&] { return types->currentData().toInt() == 4; }},
        {"act1384", kSettingInverseMatch, "1", [] { return true; }},
        {"act1384", kSettingInverseMatch, "0", [] { return true; }},
        {"act1266", kSettingUiTheme, "2", [] { return CTheme::Instance()->GetTheme() == 2; }},
        {"act1265", kSettingUiTheme, "1", [] { return CTheme::Instance()->GetTheme() == 1; }},
        {"act1264", kSettingUiTheme, "0", [] { return CTheme::Instance()->GetTheme() == 0; }},
        // The tray hot-key entry follows the system-tray toggle at once.
        {"act1210", kSettingSystemTray, "0", [&] { return !Action("act1222")->isEnabled(); }},
        {"act1210", kSettingSystemTray, "1", [&] { return Action("act1222")->isEnabled(); }},
        {"act1347", nullptr, "", [] { return IsAutoStartEnabled(); }},
        {"act1347", nullptr, "", [] { return !IsAutoStartEnabled(); }},
        {"actGpu", kSettingGpuBooster, "1", [] { return true; }},
        {"actGpu", kSettingGpuBooster, "0", [] { return true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        QAction* action = Action(c.action);
        ASSERT_NE(action, nullptr);
        action->trigger();
        if (c.setting != nullptr) {
            EXPECT_EQ(Setting(c.setting), QString::fromLatin1(c.stored));
        }
        EXPECT_TRUE(c.effect());
    }
    // The third row chose this type last, so the toggles and styles after it must have left the
    // search type alone.
    EXPECT_TRUE(Action("act1388")->isChecked());
}

TEST_F(ToolMenuTest, TheAutostartEntryStartsTheProgramHidden) {
    MakeWindow();
    Action("act1347")->trigger();
    const QString entry = GetAutostartDir() + "/" + GetAppId() + ".desktop";
    const QString text = QString::fromUtf8(sxtest::ReadFile(entry));
    // With the multiline option ^ and $ match at each line, so the Exec line may stand anywhere in
    // the entry, but must end in " /a".
    EXPECT_TRUE(
        text.contains(QRegularExpression("^Exec=.* /a$", QRegularExpression::MultilineOption)))
        << text.toStdString();
    // The second trigger switches autostart off again, which has to remove the file and not just
    // change it.
    Action("act1347")->trigger();
    EXPECT_FALSE(QFileInfo::exists(entry));
}

TEST_F(ToolMenuTest, TheScheduleEntryOfTheStoredScheduleIsChecked) {
    // A stored value that matches none of the intervals and is no time checks act1141, the entry
    // that stores "0": this holds for "3" and "x" as well as for "0" itself. A time such as
    // "07:45" checks the daily entry.
    const struct {
        const char* stored;
        const char* checked;
    } cases[] = {{"0.5", "act1142"}, {"3", "act1141"}, {"07:45", "act1386"}, {"1", "act1143"},
                 {"2", "act1144"},   {"4", "act1145"}, {"0", "act1141"},     {"x", "act1141"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(SetSettingValue(kSettingIndexSchedule, c.stored));
        MakeWindow();
        ASSERT_NE(CheckedIn("m_menuSchedule"), nullptr);
        EXPECT_EQ(CheckedIn("m_menuSchedule")->objectName(), c.checked);
    }
    // The daily entry carries the stored time.
    EXPECT_EQ(Action("act1386")->data().toString(), "12:10");
    ASSERT_TRUE(SetSettingValue(kSettingIndexSchedule, "07:45"));
    MakeWindow();
    EXPECT_EQ(Action("act1386")->data().toString(), "07:45");
}

TEST_F(ToolMenuTest, SwitchingTheScheduleOffAsksAndNoKeepsIt) {
    ASSERT_TRUE(SetSettingValue(kSettingIndexSchedule, "2"));
    MakeWindow();
    ModalDriver driver(ModalDriver::ClickButton(QMessageBox::No));
    Action("act1143")->trigger();
    EXPECT_EQ(Setting(kSettingIndexSchedule), "1");
    EXPECT_TRUE(driver.Records().isEmpty());  // only switching off asks

    // Answered with No: the setting keeps the "1" just stored, and the check mark must be on that
    // entry too, not on the one clicked.
    Action("act1141")->trigger();
    ASSERT_EQ(driver.Records().size(), 1);
    EXPECT_EQ(driver.Records()[0].textIds, QStringList({"1100", "1152"}));
    EXPECT_EQ(Setting(kSettingIndexSchedule), "1");
    EXPECT_TRUE(Action("act1143")->isChecked());

    driver.SetAnswer(ModalDriver::ClickButton(QMessageBox::Yes));
    Action("act1141")->trigger();
    EXPECT_EQ(Setting(kSettingIndexSchedule), "0");
}

TEST_F(ToolMenuTest, TheDailyEntryTakesTheTimeFromItsDialog) {
    MakeWindow();
    // The answer runs while trigger() is still inside the dialog, so the setting can be checked as
    // soon as trigger() returns. A failing ASSERT_NE leaves only this lambda, not the test. The
    // time 7:45 is stored with a leading zero, as "07:45".
    ModalDriver driver([](QWidget* box) {
        ASSERT_NE(qobject_cast<CTimeDlg*>(box), nullptr);
        box->findChild<QTimeEdit*>()->setTime(QTime(7, 45));
        box->findChild<QPushButton*>("save")->click();
    });
    Action("act1386")->trigger();
    EXPECT_EQ(Setting(kSettingIndexSchedule), "07:45");
    EXPECT_EQ(Action("act1386")->data().toString(), "07:45");
    EXPECT_TRUE(Action("act1386")->isChecked());

    // A cancelled dialog keeps the stored time: nothing changes.
    driver.SetAnswer(&ModalDriver::Reject);
    Action("act1386")->trigger();
    EXPECT_EQ(Setting(kSettingIndexSchedule), "07:45");
    // The saved and the cancelled dialog: choosing the entry that is already checked opens the
    // dialog again.
    EXPECT_EQ(driver.Records().size(), 2);
}

TEST_F(ToolMenuTest, LanguageAndFontRestartsStartTheProgramItselfWithNs) {
    MakeWindow();
    // Set up before the first quit and kept to the end, so its count of quit lines grows with each
    // restart: one after the language, two after the font.
    sxtest::StdoutCapture capture;
    ModalDriver driver(ModalDriver::ClickButton(QMessageBox::Yes));
    QAction* english = nullptr;
    for (QAction* entry : Menu("menuLanguage")->actions()) {
        // The entry is looked for by its text; when none matches, the pointer stays null and the
        // test stops before the trigger.
        english = entry->text() == "English" ? entry : english;
    }
    ASSERT_NE(english, nullptr);
    english->trigger();  // the current language still asks
    ASSERT_EQ(driver.Records().size(), 1);
    EXPECT_EQ(driver.Records()[0].textIds, QStringList({"1016", "1120"}));
    InitSettings();  // released by the quit; the restarted program reads them
    EXPECT_EQ(Setting(kSettingLanguage), "English");
    ASSERT_EQ(m_starts.size(), 1u);
    EXPECT_EQ(m_starts[0].program, QCoreApplication::applicationFilePath());
    EXPECT_EQ(m_starts[0].arguments, QStringList({"/ns"}));
    EXPECT_EQ(capture.LinesContaining("Serlix quit.").size(), 1);

    MakeWindow();  // the restarted program
    // A family that is not installed cannot be what the dialog saves, so saving without touching
    // the dialog still counts as a change and leads to the restart question.
    ASSERT_TRUE(SetSettingValue(kSettingFontFamily, "No Such Family"));
    // Two boxes come one after the other from the same action: the font dialog, which is saved,
    // and then the restart question, which gets Yes.
    driver.SetAnswer([](QWidget* box) {
        if (qobject_cast<CFontConfigDlg*>(box) != nullptr) {
            box->findChild<QPushButton*>("save")->click();
            return;
        }
        ModalDriver::ClickButton(QMessageBox::Yes)(box);
    });
    Action("act1350")->trigger();
    InitSettings();
    const QString chosen = Setting(kSettingFontFamily);
    EXPECT_NE(chosen, "No Such Family");
    // The language question, the font dialog and the font's restart question, so index 2 is the
    // last of these.
    ASSERT_EQ(driver.Records().size(), 3);
    EXPECT_EQ(driver.Records()[2].textIds, QStringList({"1016", "1349"}));
    ASSERT_EQ(m_starts.size(), 2u);
    EXPECT_EQ(m_starts[1].arguments, QStringList({"/ns"}));
    EXPECT_EQ(capture.LinesContaining("Serlix quit.").size(), 2);

    // The same family again: nothing stored, nothing asked.
    MakeWindow();
    Action("act1350")->trigger();
    // Only the font dialog came on top of the three earlier boxes; no question followed it.
    EXPECT_EQ(driver.Records().size(), 4);
    EXPECT_EQ(m_starts.size(), 2u);
}

TEST_F(ToolMenuTest, FitToDpiAsksForARestartAndNoKeepsThisInstance) {
    MakeWindow();
    ModalDriver driver(ModalDriver::ClickButton(QMessageBox::No));
    Action("act1285")->toggle();
    // The setting is stored whatever the answer: No spares the restart but does not take the new
    // value back.
    EXPECT_EQ(Setting(kSettingFitDpi), "0");
    ASSERT_EQ(driver.Records().size(), 1);
    EXPECT_EQ(driver.Records()[0].textIds, QStringList({"1281", "1287"}));
    EXPECT_TRUE(m_starts.empty());
}

// The file types dialog: Cancel stores nothing and nothing is sent; a removed
// type stored by OK makes the window ask the service to index again.
TEST_F(ToolMenuTest, ChangedFileTypesAskTheServiceToIndexAgain) {
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        // Put back in each round, so that a "1" afterwards can come only from that round's dialog.
        ASSERT_TRUE(SetSettingValue(kSettingForceRescan, "0"));
        MakeWindow();
        m_window->show();
        QString removed;
        ModalDriver driver([&](QWidget* box) {
            auto* manager = qobject_cast<CExtMgrDlg*>(box);
            // The second box of the changed round is the question about indexing again; it is
            // accepted here.
            if (manager == nullptr) {
                ModalDriver::Accept(box);
                return;
            }
            EXPECT_EQ(manager->parentWidget(), m_window.get());
            if (changed) {
                QTreeWidgetItem* row = manager->findChild<QTreeWidget*>("types")->topLevelItem(0);
                // Copied before the click on "remove", since the row may be gone afterwards and
                // the name is needed once the dialog has closed.
                removed = row->text(0);
                row->setSelected(true);
                manager->findChild<QPushButton*>("remove")->click();
            }
            manager->findChild<QPushButton*>(changed ? "ok" : "cancel")->click();
        });
        Action("act1139")->trigger();
        EXPECT_EQ(Setting(kSettingForceRescan), changed ? "1" : "0");
        ASSERT_EQ(driver.Records().size(), changed ? 2 : 1);
        EXPECT_EQ(driver.Records()[0].textIds, QStringList({"1081"}));
        if (changed) {
            EXPECT_EQ(driver.Records()[1].textIds, QStringList({"1016", "1054"}));
            ReloadSettings();
            EXPECT_EQ(GetFileTypeStat(removed), 5);
        }
    }
}

// A menu as it opens, in the style of the window.
void ShootMenu(QMenu* menu, const QString& name) {
    // The menu is not opened here, so it has to take on its style and its size explicitly. The
    // style comes first because the size the entries need depends on it.
    menu->ensurePolished();
    menu->adjustSize();
    EXPECT_FALSE(sxtest::SaveScreenshot(menu, "menus", name).isNull()) << name.toStdString();
}

TEST_F(ToolMenuTest, MenusAndDialogsInBothStyles) {
    for (const int style : {1, 2}) {
        const QString suffix = style == 1 ? QStringLiteral("-light") : QStringLiteral("-dark");
        // Both settings are stored before the window is built: 1 is the light style and 2 the dark
        // one, and the time makes the daily entry the checked one in the pictures.
        ASSERT_TRUE(SetSettingValue(kSettingUiTheme, QString::number(style)));
        ASSERT_TRUE(SetSettingValue(kSettingIndexSchedule, "07:45"));
        MakeWindow();
        // As they look while the service runs (once the probe has said it does not).
        auto* probe = m_window->findChild<CServiceStateProbe*>();
        int answers = 0;
        QObject::connect(probe, &CServiceStateProbe::stateKnown, [&answers] { ++answers; });
        ASSERT_TRUE(sxtest::WaitUntil([&answers] { return answers > 0; }));
        // Set only after the probe's own answer has come in, or that answer could arrive later and
        // turn the menus back to the stopped state.
        probe->SetKnown(true);
        m_window->show();
        EXPECT_FALSE(sxtest::SaveScreenshot(m_window.get(), "menus", "window" + suffix).isNull());
        for (const char* name : {"menuTool", "menuIndex", "m_menuSchedule", "menuService",
                                 "menuLanguage", "menuStyle", "menuSync"}) {
            ShootMenu(Menu(name), QString::fromLatin1(name) + suffix);
        }
        QString time = QStringLiteral("07:45");
        // The dialog is drawn without being executed, so nothing blocks and no driver has to
        // answer it.
        CTimeDlg timeDialog(time, m_window.get());
        EXPECT_FALSE(sxtest::SaveScreenshot(&timeDialog, "menus", "time-dialog" + suffix).isNull());
        QString family = QStringLiteral("DejaVu Sans");
        CFontConfigDlg fontDialog(family, m_window.get());
        EXPECT_FALSE(sxtest::SaveScreenshot(&fontDialog, "menus", "font-dialog" + suffix).isNull());
    }
}

// On a desktop with a context-menu entry the tools menu offers it; its check mark
// is the installed files, read again each time the menu opens, and building the
// menu installs nothing (also as root, with the setting on by default).
TEST_F(ToolMenuTest, ContextMenuEntryFollowsTheInstalledFiles) {
    const QString root = sxtest::MakeTempDir(QStringLiteral("sysroot"));
    // The product name decides whether the entry is built at all, so it is set before the window.
    // The system root points the installed files at an empty temporary folder instead of the real
    // system.
    qputenv("SX_PRODUCT_NAME", "deepin 20");
    qputenv("SX_SYSTEM_ROOT", root.toUtf8());
    MakeWindow();
    QAction* entry = Action("act1207");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isCheckable());
    EXPECT_FALSE(entry->isChecked());
    EXPECT_TRUE(entry->statusTip().startsWith(Pack(1208))) << entry->statusTip().toStdString();
    EXPECT_TRUE(QDir(root).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_TRUE(m_starts.empty());

    const QString file =
        root + "/usr/share/deepin/dde-file-manager/oem-menuextensions/quorin-sxentry.desktop";
    ASSERT_TRUE(sxtest::WriteFile(file, "[Desktop Entry]\nName=Serlix Search ...\nExec=x\n"));
    // The signal is sent directly, as opening the menu would do; the check mark is brought up to
    // date in response to it.
    emit Menu("menuTool")->aboutToShow();
    EXPECT_TRUE(entry->isChecked());
    ASSERT_TRUE(QFile::remove(file));
    emit Menu("menuTool")->aboutToShow();
    EXPECT_FALSE(entry->isChecked());
    EXPECT_EQ(Setting(kSettingContextMenuSetup), "0");
    qunsetenv("SX_PRODUCT_NAME");
    qunsetenv("SX_SYSTEM_ROOT");
}

TEST_F(ToolMenuTest, NoContextMenuEntryWhereTheDesktopHasNone) {
    qputenv("SX_PRODUCT_NAME", "kylin v10 server");
    MakeWindow();
    // The action is not built at all here, as opposed to being hidden or disabled.
    EXPECT_EQ(Action("act1207"), nullptr);
    qunsetenv("SX_PRODUCT_NAME");
}

}  // namespace
