// The preview across a switch of style while a result is open: the hit list's
// snippets and tool tips take the hit colour of the style in force, unselected
// tabs (the preview's and the lower pane's) take the style's tab colour, and the
// find bar's arrows stand out from their buttons. Screenshots of a preview with two
// tabs in the light and the dark style go to build/screenshots/preview/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolTip>
#include <memory>

#include "ModalDriver.h"
#include "PixelProbe.h"
#include "PreviewTestSetup.h"
#include "Screenshot.h"
#include "TestLanguagePack.h"
#include "filetypes/Theme.h"
#include "preview/FileSearchResults.h"
#include "preview/FileViewer.h"
#include "preview/FileViewerMgr.h"

namespace {

using sxtest::CountColour;

// Two results open in the preview tabs, the second current, with hits of "cat".
class StyleSwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        sxtest::UseTestLanguage();
        ASSERT_TRUE(folder.isValid());
        for (const char* name : {"museum.html", "weather.txt"}) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        CTheme::Instance()->SetTheme(ThemeLight);
        manager = std::make_unique<CFileViewerMgr>(nullptr, nullptr);
        manager->SetTextSource(std::make_shared<sxtest::FakeTextSource>(
            "the cat sat on the mat\nno pets here\na cat and cats\nconcat the cat\n"));
        manager->SetShowTextSnippet(true);
        manager->SetTheme(ThemeLight);
        manager->resize(640, 520);
        manager->show();
        for (const char* name : {"museum.html", "weather.txt"}) {
            manager->OpenFile(qHash(QString(name)), folder.filePath(name), "cat", 2, false, 0);
        }
    }
    void TearDown() override { CTheme::Instance()->SetTheme(ThemeNone); }

    // Switches the program's style as the style menu does.
    void Switch(int style) {
        CTheme::Instance()->SetTheme(style);
        manager->SetTheme(style);
        QApplication::processEvents();
    }

    CFileViewer* Current() const { return qobject_cast<CFileViewer*>(manager->currentWidget()); }
    CFileSearchResults* Hits() const { return Current()->findChild<CFileSearchResults*>(); }
    QTabWidget* LowerTabs() const { return Current()->findChild<QTabWidget*>(); }
    QPushButton* Button(int textId) const {
        for (auto* button : Current()->findChildren<QPushButton*>()) {
            if (button->text() == sxtest::PackText(textId)) {
                return button;
            }
        }
        return nullptr;
    }

    // The fill of the unselected tab of tabs, drawn as it is on screen.
    static QColor UnselectedTabFill(QTabWidget* tabs) {
        QTabBar* bar = tabs->tabBar();
        const int unselected = bar->currentIndex() == 0 ? 1 : 0;
        return sxtest::DominantColour(bar->grab().toImage(),
                                      bar->tabRect(unselected).adjusted(4, 2, -4, -2));
    }

    QTemporaryDir folder;
    std::unique_ptr<CFileViewerMgr> manager;
    sxtest::ModalDriver boxes;
};

TEST_F(StyleSwitchTest, HitSnippetsTakeTheHitColourOfTheStyleInForce) {
    ASSERT_GT(Hits()->topLevelItem(0)->childCount(), 2);
    const QColor light = CTheme::Instance()->GetColor(HitText);
    EXPECT_GT(CountColour(Hits()->grab().toImage(), light), 0);
    for (int style : {ThemeDark, ThemeLight, ThemeDark}) {
        Switch(style);
        const QColor now = CTheme::Instance()->GetColor(HitText);
        const QColor other = style == ThemeDark ? light : QColor(Qt::cyan);
        const QImage image = Hits()->grab().toImage();
        EXPECT_GT(CountColour(image, now), 0) << "style " << style;
        EXPECT_EQ(CountColour(image, other), 0) << "style " << style;
    }
}

TEST_F(StyleSwitchTest, FindHitsStayRedInTheListInEveryStyle) {
    Current()->findChild<QLineEdit*>()->setText("pets");
    Current()->onFindEditFinish();
    ASSERT_EQ(Hits()->topLevelItemCount(), 2);
    Hits()->collapseItem(Hits()->topLevelItem(0));
    Hits()->expandItem(Hits()->topLevelItem(1));
    for (int style : {ThemeDark, ThemeLight}) {
        Switch(style);
        EXPECT_GT(CountColour(Hits()->grab().toImage(), Qt::red), 0) << "style " << style;
    }
}

TEST_F(StyleSwitchTest, AHitsToolTipTakesTheHitColourOfTheStyleInForce) {
    Switch(ThemeDark);
    QTreeWidgetItem* row = Hits()->topLevelItem(0)->child(0);
    const QRect cell = Hits()->visualItemRect(row);
    const QPoint at(Hits()->columnViewportPosition(1) + 20, cell.center().y());
    QHelpEvent help(QEvent::ToolTip, at, Hits()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(Hits()->viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    const QString name = CTheme::Instance()->GetColor(HitText).name();
    EXPECT_TRUE(QToolTip::text().contains(name)) << QToolTip::text().toStdString();
    EXPECT_FALSE(QToolTip::text().contains(QColor(Qt::blue).name()));
    QToolTip::hideText();
}

TEST_F(StyleSwitchTest, UnselectedTabsTakeTheTabColourOfTheStyle) {
    // The sheets' tab colours: white in the light style, near black in the dark.
    const struct {
        int style;
        QColor tab;
    } kCases[] = {{ThemeDark, QColor("#1e1e1e")}, {ThemeLight, QColor(Qt::white)}};
    for (const auto& c : kCases) {
        Switch(c.style);
        EXPECT_EQ(UnselectedTabFill(manager.get()), c.tab) << "preview tabs, style " << c.style;
        EXPECT_EQ(UnselectedTabFill(LowerTabs()), c.tab) << "lower tabs, style " << c.style;
    }
}

TEST_F(StyleSwitchTest, TheFindBarsArrowsStandOutFromTheirButtons) {
    for (int style : {ThemeDark, ThemeLight, ThemeDark}) {
        Switch(style);
        for (int textId : {1169, 1170}) {
            QPushButton* button = Button(textId);
            ASSERT_NE(button, nullptr) << textId;
            const int arrow = sxtest::IconLightness(button->icon());
            const int face = button->palette().color(QPalette::Button).lightness();
            EXPECT_GT(std::abs(arrow - face), 100)
                << "style " << style << " button " << textId << " arrow " << arrow;
        }
    }
}

TEST_F(StyleSwitchTest, ScreenshotsInTheLightAndTheDarkStyle) {
    QList<QImage> images;
    for (int style : {ThemeLight, ThemeDark}) {
        Switch(style);
        const QString name = style == ThemeDark ? "style-switch-dark" : "style-switch-light";
        images << sxtest::SaveScreenshot(manager.get(), QStringLiteral("preview"), name);
    }
    ASSERT_FALSE(images.at(0).isNull());
    EXPECT_NE(images.at(0), images.at(1));
}

}  // namespace
