// The window in the styles chosen from its style menu: the search button's
// magnifier, the search-type box's icons, the toolbar's buttons and the menus'
// entries follow a switch at once and stand out from what they are drawn on; and screenshots, light
// and dark, of the window with results in the list and the preview and of what opens from its
// menus, written to build/screenshots/theme/ for a person to look at.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <memory>

#include "FrontVolumes.h"
#include "ModalDriver.h"
#include "PixelProbe.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "WindowTestSetup.h"
#include "WindowVolumesTest.h"
#include "bookmark/BookmarkManagerDialog.h"
#include "filetypes/CustomComboItem.h"
#include "filetypes/Theme.h"
#include "preview/FileViewerMgr.h"
#include "window/SXGUI.h"
#include "window/TrayHotkeyConfigDlg.h"
#include "window/TreeWidget.h"

namespace {

using sxtest::ModalDriver;

// The style menu's entries.
constexpr char kLightEntry[] = "act1265";
constexpr char kDarkEntry[] = "act1266";
// Icons and graphics need this contrast with their background to be seen.
constexpr double kLeastContrast = 3.0;

// An icon the window shows, the role it is drawn in (when the test knows it) and
// what it is drawn on.
constexpr int kNoRole = -1;
struct ShownIcon {
    QString what;
    QIcon icon;
    int role;
    QColor background;
};

class StyleReadabilityTest : public sxtest::WindowVolumesTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WindowVolumesTest::SetUp());
        m_driver = std::make_unique<ModalDriver>(sxtest::DeclineServiceStart());
        CSearchMgr::Instance()->Release();
        m_volume = AddVolume("styled", {{"alpha1.txt", "alpha one\nsecond line of alpha"},
                                        {"alpha2.txt", "alpha two"},
                                        {"sub/alpha3.txt", "alpha three"}});
        m_gui = std::make_unique<CSXGUI>(false);
        m_gui->Init();
        m_gui->resize(1400, 720);
        m_gui->show();
    }

    void TearDown() override {
        CSearchMgr::Instance()->CancelAll();
        m_gui.reset();
        m_driver.reset();
        sxtest::RemoveServiceStandIn();
        CSearchMgr::Instance()->Release();
        CTheme::Instance()->SetTheme(ThemeNone);
        WindowVolumesTest::TearDown();
    }

    static bool Pump(const std::function<bool()>& done) {
        return sxtest::WaitUntil([&done] {
            QApplication::processEvents();
            return done();
        });
    }

    // Chooses a style in the style menu, as the user does.
    void Choose(const char* entry) {
        m_gui->findChild<QAction*>(QString::fromLatin1(entry))->trigger();
        QApplication::processEvents();
    }

    QPushButton* Button() { return m_gui->findChild<QPushButton*>("m_btnSearch"); }
    QComboBox* TypeBox() { return m_gui->findChild<QComboBox*>("m_comboSearchType"); }
    CTreeWidget* List() { return m_gui->findChild<CTreeWidget*>(); }

    // The window over its loaded index, listing the hits of "alpha", the first open
    // in the preview after the second.
    void ShowResults() {
        m_gui->StartLoading();
        ASSERT_TRUE(Pump([this] { return m_gui->IsIndexLoaded(); }));
        m_gui->setSearchPattern("alpha");
        QMetaObject::invokeMethod(m_gui.get(), "onSearch", Qt::QueuedConnection);
        ASSERT_TRUE(Pump([this] {
            return !CSearchMgr::Instance()->Counter().IsRunning() &&
                   List()->topLevelItemCount() == 3;
        }));
        List()->setFocus();
        auto* preview = m_gui->findChild<CFileViewerMgr*>();
        for (int row : {1, 0}) {  // two records: the view history can go back
            List()->setCurrentItem(List()->topLevelItem(row));
            const QString path = CTreeWidget::RowPath(List()->topLevelItem(row));
            ASSERT_TRUE(Pump([&] { return preview->GetViewerInfo().file == path; }));
        }
    }

    // Opens a dialog from the window (run) and shoots it as it shows; no change made.
    void ShootDialog(const QString& name, const std::function<void()>& run) {
        int shown = 0;
        m_driver->SetAnswer([&](QWidget* box) {
            if (sxtest::BoxShows(box, 1165)) {
                ModalDriver::ClickButton(QMessageBox::No)(box);
                return;
            }
            ++shown;
            EXPECT_FALSE(sxtest::SaveScreenshot(box, "theme", name).isNull()) << name.toStdString();
            ModalDriver::Reject(box);
        });
        run();
        EXPECT_GT(shown, 0) << name.toStdString();
        m_driver->SetAnswer(sxtest::DeclineServiceStart());
    }

    void Shoot(QWidget* widget, const QString& name) {
        ASSERT_NE(widget, nullptr) << name.toStdString();
        EXPECT_FALSE(sxtest::SaveScreenshot(widget, "theme", name).isNull()) << name.toStdString();
    }

    void ShootMenuDialogs(const QString& suffix);
    QList<ShownIcon> ThemedIcons();

    QString m_volume;
    std::unique_ptr<ModalDriver> m_driver;
    std::unique_ptr<CSXGUI> m_gui;
};

// The bookmark star and the red quit sign are told apart by their colour, in both
// styles alike.
bool Themed(const QAction* action) {
    const QString name = action->objectName();
    return !action->icon().isNull() && name != "actAddBookmark" && name != "actQuit";
}

// Every entry with an icon of menu and its submenus, on the menu's face.
void AddMenuIcons(QMenu* menu, QList<ShownIcon>& icons) {
    menu->ensurePolished();
    menu->adjustSize();
    const QColor face = sxtest::FaceColour(menu);
    for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr) {
            AddMenuIcons(action->menu(), icons);
        }
        if (Themed(action)) {
            icons.append(
                {menu->objectName() + " " + action->text(), action->icon(), kNoRole, face});
        }
    }
}

// The search row's icons with their roles, then every toolbar button's and every
// entry's of the buttons' and the menu bar's menus.
QList<ShownIcon> StyleReadabilityTest::ThemedIcons() {
    QList<ShownIcon> icons = {
        {"search button", Button()->icon(), SearchButton, sxtest::FaceColour(Button())}};
    const int types[] = {PhraseSearch, OperatorSearch, RegexSearch};
    for (int i = 0; i < TypeBox()->count(); ++i) {
        icons.append({"search type " + QString::number(i), TypeBox()->itemIcon(i), types[i],
                      sxtest::FaceColour(TypeBox())});
    }
    auto* bar = m_gui->findChild<QToolBar*>("Toolbar");
    for (QAction* action : bar->actions()) {
        if (action->menu() != nullptr) {
            AddMenuIcons(action->menu(), icons);
        }
        if (Themed(action)) {
            icons.append({action->objectName(), action->icon(), kNoRole, sxtest::FaceColour(bar)});
        }
    }
    for (QAction* entry : m_gui->menuBar()->actions()) {
        AddMenuIcons(entry->menu(), icons);
    }
    auto* names = m_gui->findChild<QComboBox*>("m_comboName");
    const int all = names->findData(QStringLiteral("*"), kComboFilterRole);
    EXPECT_GE(all, 0) << "the name box has no all-names entry";
    if (all >= 0) {
        icons.append({"all names", names->itemIcon(all), AllNames, sxtest::FaceColour(names)});
    }
    return icons;
}

TEST_F(StyleReadabilityTest, IconsFollowAStyleSwitchAndStandOut) {
    ASSERT_EQ(TypeBox()->count(), 3);
    m_gui->StartLoading();  // fills the filter boxes
    ASSERT_TRUE(Pump([this] { return m_gui->IsIndexLoaded(); }));
    const auto pixels = [](const QIcon& icon) { return icon.pixmap(20, 20).toImage(); };
    for (const char* entry : {kDarkEntry, kLightEntry, kDarkEntry}) {
        Choose(entry);
        const CTheme* theme = CTheme::Instance();
        ASSERT_EQ(theme->GetTheme(), entry == kDarkEntry ? ThemeDark : ThemeLight);
        const QList<ShownIcon> icons = ThemedIcons();
        EXPECT_GT(icons.size(), 36);
        for (const ShownIcon& shown : icons) {
            SCOPED_TRACE(QString("%1 after %2").arg(shown.what, entry).toStdString());
            if (shown.role != kNoRole) {
                EXPECT_EQ(pixels(shown.icon), pixels(theme->GetIcon(shown.role)));
            }
            EXPECT_GE(sxtest::IconContrast(shown.icon, shown.background), kLeastContrast)
                << "on " << shown.background.name().toStdString();
        }
    }
}

void StyleReadabilityTest::ShootMenuDialogs(const QString& suffix) {
    const auto trigger = [this](const char* name) {
        return [this, name] { m_gui->findChild<QAction*>(QString::fromLatin1(name))->trigger(); };
    };
    ShootDialog("file-types" + suffix, trigger("act1139"));
    ShootDialog("library-manager" + suffix, trigger("actLibraryMgr"));
    ShootDialog("bookmark-add" + suffix, trigger("actAddBookmark"));
    ShootDialog("adv-search-guide" + suffix, trigger("act1397"));
    QString hotkey = QStringLiteral("Alt+Q");
    CTrayHotkeyConfigDlg hotkeyDialog(hotkey);
    Shoot(&hotkeyDialog, "hotkey-dialog" + suffix);
    m_gui->findChild<QAction*>("actBookmarkMgr")->trigger();
    auto* bookmarks = m_gui->findChild<CBookmarkManagerDialog*>();
    Shoot(bookmarks, "bookmark-manager" + suffix);
    if (bookmarks != nullptr) {
        bookmarks->close();
    }
}

TEST_F(StyleReadabilityTest, ScreenshotsOfTheWindowAndWhatOpensFromItsMenus) {
    ShowResults();
    for (const char* entry : {kLightEntry, kDarkEntry}) {
        Choose(entry);
        const QString suffix = entry == kDarkEntry ? "-dark" : "-light";
        Shoot(m_gui.get(), "main-window" + suffix);
        Shoot(m_gui->findChild<QToolBar*>("Toolbar"), "toolbar" + suffix);
        Shoot(List(), "result-list" + suffix);
        Shoot(m_gui->findChild<CFileViewerMgr*>(), "preview" + suffix);
        TypeBox()->showPopup();
        Shoot(TypeBox()->view(), "search-types" + suffix);
        TypeBox()->hidePopup();
        for (const char* name : {"menuFile", "menuEdit", "menuView", "menuTool", "menuIndex",
                                 "menuSync", "menuLibrary", "menuHelp"}) {
            auto* menu = m_gui->findChild<QMenu*>(QString::fromLatin1(name));
            ASSERT_NE(menu, nullptr) << name;
            menu->ensurePolished();
            menu->adjustSize();
            Shoot(menu, QString::fromLatin1(name) + suffix);
        }
        ShootMenuDialogs(suffix);
    }
}

}  // namespace
