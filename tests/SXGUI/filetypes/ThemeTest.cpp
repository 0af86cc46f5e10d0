// The theme's colour and icon tables, style switching with its sheet and font, the
// relay signal sent on every switch, and icons bound to a role redrawn with it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>

#include "PixelProbe.h"
#include "filetypes/Theme.h"
#include "front/MsgLoopGlobal.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

namespace {

// Runs the theme singleton through its styles and compares what it hands out with tables of
// expected colours and with images drawn from the resource files. Icons are compared as rendered
// 24 by 24 images, because two QIcon objects have no equality of content. The style sheet and font
// belong to the whole application, so the fixture resets them after each test, and it counts the
// relay's signals from the moment a test begins.
QImage Pixels(const QIcon& icon) {
    return icon.pixmap(24, 24).toImage();
}

// Each test starts from a new theme object in style 0.
class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Release comes before the pointer is fetched: a pointer taken earlier would refer to the
        // old object.
        CTheme::Instance()->Release();
        m_theme = CTheme::Instance();
        // m_context is the receiver, so the connection ends with the fixture. The relay is a
        // singleton that outlives the test, and without that tie a later switch would run the
        // lambda on a destroyed fixture.
        QObject::connect(CMsgLoopGlobal::Instance(), &CMsgLoopGlobal::msgThemeChanged, &m_context,
                         [this] { ++m_changes; });
    }
    void TearDown() override {
        // Takes the sheet and the font size off the application, which would otherwise leak into
        // the next test. This runs while any settings opened by the test are still there.
        m_theme->SetTheme(ThemeNone);
        if (IsSettingsInited()) {
            ReleaseSettings();
        }
    }

    CTheme* m_theme = nullptr;
    QObject m_context;
    int m_changes = 0;
};

TEST_F(ThemeTest, ColoursFollowTheStyleInForce) {
    // Taken while style 0 is in force, so these are the palette colours without a sheet, the same
    // state in which SetUp had the theme built.
    const QPalette editor = QPlainTextEdit().palette();
    const QColor window = editor.color(QPalette::Window);
    const QColor windowText = editor.color(QPalette::WindowText);
    struct Case {
        int role;
        QColor none, light, dark;
    };
    // Rows using window or windowText in all three columns are colours that stay fixed across
    // styles. PaneBackground takes the window colour in style 0 alone.
    const Case kCases[] = {
        {Foreground, QColor(0, 0, 0), QColor(5, 5, 5), QColor(255, 255, 255)},
        {HitText, Qt::blue, Qt::blue, Qt::cyan},
        {LinkText, Qt::blue, Qt::blue, QColor("#39a5dd")},
        {PaneBackground, window, Qt::white, QColor("#1d1d1d")},
        {PaneText, QColor("#3399cc"), QColor("#3399cc"), QColor("#3399cc")},
        {CurrentLineBackground, QColor("#66ccff"), QColor("#dcedf5"), QColor("#3e4f5e")},
        {CurrentLineText, windowText, windowText, windowText},
        {BaseA, window, window, window},
        {HitPrimary, Qt::blue, Qt::blue, Qt::cyan},
        {HitSecondary, Qt::red, Qt::red, Qt::red},
        {Shade1, QColor("#cee5f7"), QColor("#cee5f7"), QColor("#676767")},
        {Shade5, QColor("#dddddd"), QColor("#dddddd"), QColor("#484848")},
    };
    for (int style : {ThemeNone, ThemeLight, ThemeDark}) {
        // SetTheme returns the style now in force; if that differed, the colour checks below would
        // compare with the wrong column, so the test stops.
        ASSERT_EQ(m_theme->SetTheme(style), style);
        for (const Case& c : kCases) {
            const QColor& expected = style == ThemeNone    ? c.none
                                     : style == ThemeLight ? c.light
                                                           : c.dark;
            EXPECT_EQ(m_theme->GetColor(c.role), expected)
                << "style " << style << " role " << c.role;
        }
        // Numbers outside the colour roles give an invalid colour. Shifted by 100 they become 100,
        // 101, 119 and 99, which are no icon roles either and give a null icon.
        for (int role : {0, 1, 19, -1}) {
            EXPECT_FALSE(m_theme->GetColor(role).isValid()) << role;
            EXPECT_TRUE(m_theme->GetIcon(role + 100).isNull()) << role;
        }
    }
}

TEST_F(ThemeTest, CapturedColoursStayThoseOfConstruction) {
    // Read before the switch, while the theme still has the style it was built with.
    const QColor before = m_theme->GetColor(BaseA);
    m_theme->SetTheme(ThemeDark);
    // The dark sheet paints editors dark; the captured colour must not follow.
    EXPECT_EQ(m_theme->GetColor(BaseA), before);
    EXPECT_EQ(m_theme->GetColor(CurrentLineText),
              QPlainTextEdit().palette().color(QPalette::WindowText))
        << "captured before any sheet";
}

TEST_F(ThemeTest, IconsAreBlackUntilTheDarkStyle) {
    const QImage black = Pixels(QIcon(":/ICO/Resources/more_black.svg"));
    const QImage white = Pixels(QIcon(":/ICO/Resources/more_white.svg"));
    ASSERT_FALSE(black.isNull());
    // If both files drew the same picture, the comparisons below could not tell the styles apart.
    ASSERT_NE(black, white);
    EXPECT_EQ(Pixels(m_theme->GetIcon(More)), black);  // before any SetTheme
    m_theme->SetTheme(ThemeLight);
    EXPECT_EQ(Pixels(m_theme->GetIcon(More)), black);
    m_theme->SetTheme(ThemeDark);
    EXPECT_EQ(Pixels(m_theme->GetIcon(More)), white);
    // The style is still dark here, so this covers the dark variants of the find options; it asks
    // just that they draw.
    for (int role : {FindWholeWord, FindCase, FindRegex}) {
        EXPECT_FALSE(m_theme->GetIcon(role).pixmap(16, 16).isNull()) << role;
    }
}

// The find bar's arrows, the search button, the search-type box's entries, the
// arrows of the view history and the type chooser, and the history button.
TEST_F(ThemeTest, ThemedIconsAreLightOnlyInTheDarkStyle) {
    const struct {
        int role;
        const char* dark;
        const char* other;
    } kCases[] = {
        {FindPrevious, ":/ICO/Resources/up_white.svg", ":/ICO/Resources/up.svg"},
        {FindNext, ":/ICO/Resources/down_white.svg", ":/ICO/Resources/down.svg"},
        {SearchButton, ":/ICO/Resources/find_white.svg", ":/ICO/Resources/find_48.png"},
        {PhraseSearch, ":/ICO/Resources/double_quotes_white.svg",
         ":/ICO/Resources/double_quotes.svg"},
        {OperatorSearch, ":/ICO/Resources/adv_search_white.svg", ":/ICO/Resources/adv_search.svg"},
        {RegexSearch, ":/ICO/Resources/regex_search_white.svg", ":/ICO/Resources/regex_search.svg"},
        {GoBack, ":/ICO/Resources/back_white.svg", ":/ICO/Resources/back.svg"},
        {GoForward, ":/ICO/Resources/forward_white.svg", ":/ICO/Resources/forward.svg"},
        {SearchHistory, ":/ICO/Resources/history_white.svg", ":/ICO/Resources/history.svg"},
    };
    for (int style : {ThemeNone, ThemeLight, ThemeDark}) {
        m_theme->SetTheme(style);
        for (const auto& c : kCases) {
            // Style 0 and the light style share one file, so the table needs two columns for three
            // styles.
            const QImage expected = Pixels(QIcon(style == ThemeDark ? c.dark : c.other));
            ASSERT_FALSE(expected.isNull());
            EXPECT_EQ(Pixels(m_theme->GetIcon(c.role)), expected)
                << "style " << style << " role " << c.role;
        }
    }
    // Shows on the first row that the two variants differ; with equal pictures the loop above
    // would pass whichever file was chosen.
    EXPECT_NE(Pixels(QIcon(kCases[0].dark)), Pixels(QIcon(kCases[0].other)));
}

// Every icon role is drawn in every style, lighter in the dark one.
TEST_F(ThemeTest, EveryIconRoleIsLighterInTheDarkStyle) {
    // Walks the enum by number, which relies on the icon roles being consecutive from More to
    // AllNames. A role added outside that range is not covered.
    for (int role = More; role <= AllNames; ++role) {
        m_theme->SetTheme(ThemeLight);
        const int light = sxtest::IconLightness(m_theme->GetIcon(role));
        m_theme->SetTheme(ThemeDark);
        const int dark = sxtest::IconLightness(m_theme->GetIcon(role));
        EXPECT_GE(light, 0) << "role " << role;
        // The margin demands a visible difference: an icon with lightness 40 in the light style
        // needs at least 101 in the dark one.
        EXPECT_GT(dark, light + 60) << "role " << role;
    }
}

TEST_F(ThemeTest, ABoundButtonOrActionIsRedrawnAtEverySwitchWhileItLives) {
    // Held by pointer so that it can be destroyed in the middle of the test, while the action
    // lives on to the end.
    auto button = std::make_unique<QPushButton>();
    QAction action(nullptr);
    CTheme::Bind(button.get(), SearchButton);
    CTheme::Bind(&action, GoBack);
    // The dark style is entered twice, the second time from style 0, so a binding that worked for
    // one switch and was then lost would show.
    for (int style : {ThemeDark, ThemeLight, ThemeNone, ThemeDark}) {
        m_theme->SetTheme(style);
        EXPECT_EQ(Pixels(button->icon()), Pixels(m_theme->GetIcon(SearchButton))) << style;
        EXPECT_EQ(Pixels(action.icon()), Pixels(m_theme->GetIcon(GoBack))) << style;
    }
    // The button goes while the dark icon is in force, so the next switch has a real change to
    // make with one bound target gone.
    button.reset();
    m_theme->SetTheme(ThemeLight);  // nothing left to redraw
}

TEST_F(ThemeTest, OtherStylesClearTheSheetAtNinePoints) {
    // 3 and -1 name no style and are treated as 0. Each round goes dark first, so that there is a
    // sheet to clear and a size of 10 points to bring back to 9.
    for (int style : {3, -1, 0}) {
        m_theme->SetTheme(ThemeDark);
        EXPECT_EQ(QApplication::font().pointSizeF(), 10.0);
        EXPECT_TRUE(qApp->styleSheet().contains("#1f1f1f"));
        EXPECT_EQ(m_theme->SetTheme(style), ThemeNone) << style;
        EXPECT_EQ(m_theme->GetTheme(), ThemeNone);
        EXPECT_TRUE(qApp->styleSheet().isEmpty()) << style;
        EXPECT_EQ(QApplication::font().pointSizeF(), 9.0) << style;
    }
    m_theme->SetTheme(ThemeLight);
    EXPECT_TRUE(qApp->styleSheet().contains("#f2f2f2"));
    EXPECT_FALSE(qApp->styleSheet().contains("#1f1f1f"));
}

TEST_F(ThemeTest, EveryCallSignalsAlsoWithoutAChange) {
    m_theme->SetTheme(ThemeLight);
    m_theme->SetTheme(ThemeLight);
    m_theme->SetTheme(ThemeNone);
    m_theme->SetTheme(7);
    // One signal per call: light, light again, none, and 7, which ends as none again. SetUp makes
    // no switch, so the count starts at 0. The receiver lives in this thread, so each signal has
    // been counted by the time SetTheme returns.
    EXPECT_EQ(m_changes, 4);
}

TEST_F(ThemeTest, SavedFontFamilyReplacesTheSystemFont) {
    // TearDown sees that the settings are open and releases them, so the saved family does not
    // reach the next test.
    InitSettings();
    m_theme->SetTheme(ThemeLight);
    EXPECT_EQ(QApplication::font().family(),
              QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    ASSERT_TRUE(SetSettingValue(kSettingFontFamily, "DejaVu Serif"));
    // Saving the family does not change the font in this test; the next SetTheme picks it up, even
    // when the style stays the same.
    m_theme->SetTheme(ThemeLight);
    EXPECT_EQ(QApplication::font().family(), "DejaVu Serif");
}

}  // namespace
