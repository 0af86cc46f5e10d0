// The advanced search guide: the query its word lists build (a table), the boxes
// that keep it open, searching here as type 2 and searching in a new window, the
// words kept between openings, and its icons following a switch of style.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "ModalDriver.h"
#include "Screenshot.h"
#include "WindowTestSetup.h"
#include "filetypes/Theme.h"
#include "window/AdvSearchGuide.h"
#include "window/NewWindowSearch.h"

namespace {

using Words = CAdvSearchGuide::Words;

// Each row goes through Build with its words and the last query, and the text, the flag and the
// error id are checked together. An error id of 0 means the query can be run.
TEST(AdvSearchGuideQueryTest, WordListsBecomeOperatorQueries) {
    struct Case {
        Words words;
        const char* last;
        const char* query;
        // This flag is separate from the text: a row that only searches within the results and has
        // the last query "x" builds "(x)" but still expects false.
        bool wordsGiven;
        int errorTextId;
    };
    Words quoted;
    // Blanks around a word are trimmed and the empty piece between the two semicolons is dropped,
    // so exactly a, b and c remain. With the phrase flag each of them gets its own quotes.
    quoted.all = QStringLiteral("a; b ;;c");
    quoted.allPhrase = true;
    Words within;
    within.any = QStringLiteral("y");
    within.withinResults = true;
    Words onlyWithin;
    onlyWithin.withinResults = true;
    Words fullWidth;
    // Both the full-width semicolon and the bar separate words, so this one string becomes three
    // alternatives, (x|y|z).
    fullWidth.any = QString::fromUtf8("x；y|z");
    Words withinNone;
    withinNone.none = QStringLiteral("d");
    withinNone.withinResults = true;
    // The two error ids differ in what was entered. Excluded words alone give 1406, because there
    // is nothing to exclude them from. No usable word at all gives 1407, also when the lists hold
    // only separators. A last query "x" lifts the first error: "d" excluded within it gives "(x)
    // !(d)".
    const Case cases[] = {
        {{QStringLiteral("a; b ;;c")}, "", "(a&b&c)", true, 0},
        {quoted, "", "(\"a\"&\"b\"&\"c\")", true, 0},
        {{QStringLiteral("a"), QStringLiteral("b;c"), QStringLiteral("d")},
         "",
         "(a)&(b|c) !(d)",
         true,
         0},
        {within, "x", "(x)&(y)", true, 0},
        {onlyWithin, "x", "(x)", false, 0},
        {onlyWithin, "", "", false, 1407},
        {fullWidth, "", "(x|y|z)", true, 0},
        {{QString(), QString(), QStringLiteral("d")}, "", "", false, 1406},
        {withinNone, "x", "(x) !(d)", true, 0},
        {{QStringLiteral(" ; ;"), QStringLiteral("|")}, "", "", false, 1407},
    };
    for (const Case& c : cases) {
        const CAdvSearchGuide::Query query =
            CAdvSearchGuide::Build(c.words, QString::fromUtf8(c.last));
        // Names the expected query in every failure below, since all rows share the same three
        // checks.
        SCOPED_TRACE(c.query);
        EXPECT_EQ(query.text, QString::fromUtf8(c.query));
        EXPECT_EQ(query.wordsGiven, c.wordsGiven);
        EXPECT_EQ(query.errorTextId, c.errorTextId);
    }
}

class AdvSearchGuideTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sxtest::UseTestLanguagePack());
        // The starter is static state of the class, so new windows are recorded here instead of
        // started. It captures this fixture, which is why TearDown has to take it out again.
        CNewWindowSearch::SetStarter([this](const QString& program, const QStringList& args) {
            m_program = program;
            m_started << args;
            return true;
        });
        // The callbacks read the fixture when they are called, so a test may set m_last after
        // SetUp and the guide still sees it.
        m_guide = std::make_unique<CAdvSearchGuide>(
            nullptr, CAdvSearchGuide::Window{[this] { return m_last; },
                                             [] { return QStringLiteral("/data/docs"); },
                                             [] { return QStringLiteral(".txt;.pdf"); },
                                             [this](const QString& q) { m_searched << q; }});
    }
    // Without this the starter would keep a pointer to a destroyed fixture and the next search in
    // a new window would write through it.
    void TearDown() override { CNewWindowSearch::SetStarter(nullptr); }

    // Fields are reached by the order of their group boxes: 0 holds the words that must all occur,
    // 1 the alternatives, 2 the excluded words. Adding or reordering groups in the guide shifts
    // these indexes.
    QLineEdit* Edit(int group) {
        return m_guide->findChildren<QGroupBox*>().at(group)->findChild<QLineEdit*>();
    }
    // Relies on the results box being the first check box found; the guide has others, such as
    // those for phrases.
    QCheckBox* Within() { return m_guide->findChildren<QCheckBox*>().first(); }

    // Opens the guide and clicks button inside it; the boxes it shows get OK. The
    // click comes from an event of its own, so the driver answers those boxes.
    void OpenAndClick(QDialogButtonBox::StandardButton button) {
        // The driver calls this for the guide and again for any box on top of it. The cast tells
        // them apart: a box that is not the guide is accepted at once.
        m_driver.SetAnswer([button](QWidget* box) {
            auto* guide = qobject_cast<CAdvSearchGuide*>(box);
            if (guide == nullptr) {
                sxtest::ModalDriver::Accept(box);
                return;
            }
            // The guide is the timer's context object, so the click is dropped if the guide is
            // gone before the event runs.
            QTimer::singleShot(0, guide, [guide, button] {
                guide->findChild<QDialogButtonBox*>()->button(button)->click();
                // A successful search closes the guide during click(). If it is still visible the
                // query was refused, and without reject() the exec() below would never return.
                if (guide->isVisible()) {
                    guide->reject();  // it stayed open: a box was shown
                }
            });
        });
        m_guide->exec();
    }

    QString m_last;
    QString m_program;
    QList<QStringList> m_started;
    QStringList m_searched;
    // Declared before the guide, so the guide is destroyed first and the driver is still there
    // while that happens.
    sxtest::ModalDriver m_driver;
    std::unique_ptr<CAdvSearchGuide> m_guide;
};

TEST_F(AdvSearchGuideTest, ShowsItsGroupsAndLooksRightInBothThemes) {
    EXPECT_EQ(m_guide->windowTitle(), "⟦1399⟧");
    EXPECT_EQ(m_guide->size(), QSize(600, 360));
    const QList<QGroupBox*> groups = m_guide->findChildren<QGroupBox*>();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0]->title(), "⟦1402⟧");
    EXPECT_EQ(groups[1]->title(), "⟦1404⟧");
    EXPECT_EQ(groups[2]->title(), "⟦1405⟧");
    EXPECT_EQ(Edit(0)->placeholderText(), "⟦1403⟧");
    auto* buttons = m_guide->findChild<QDialogButtonBox*>();
    EXPECT_EQ(buttons->button(QDialogButtonBox::Yes)->text(), "⟦1002⟧");
    EXPECT_EQ(buttons->button(QDialogButtonBox::YesToAll)->text(), "⟦1019⟧");
    Edit(0)->setText(QStringLiteral("annual; report"));
    Edit(2)->setText(QStringLiteral("draft"));
    // The words are filled in first so that both screenshots show the fields with text in them.
    for (const int style : {ThemeLight, ThemeDark}) {
        CTheme::Instance()->SetTheme(style);
        const QString name = style == ThemeLight ? "guide-light" : "guide-dark";
        EXPECT_FALSE(sxtest::SaveScreenshot(m_guide.get(), "menus", name).isNull());
    }
    // The theme object is shared by the whole process, so the style is put back for the tests that
    // follow.
    CTheme::Instance()->SetTheme(ThemeNone);
}

// The guide is kept between openings: its icons follow a switch while it exists.
TEST_F(AdvSearchGuideTest, ItsIconsFollowEverySwitchOfStyle) {
    // QIcon has no comparison, so icons are compared by the pixels they draw at one fixed size.
    const auto pixels = [](const QIcon& icon) { return icon.pixmap(20, 20).toImage(); };
    auto* buttons = m_guide->findChild<QDialogButtonBox*>();
    // Dark comes twice, so the icons must also follow a switch back to a style used before, not
    // just the first change.
    for (const int style : {ThemeDark, ThemeLight, ThemeDark}) {
        CTheme::Instance()->SetTheme(style);
        EXPECT_EQ(pixels(buttons->button(QDialogButtonBox::Yes)->icon()),
                  pixels(CTheme::Instance()->GetIcon(SearchButton)))
            << "style " << style;
        EXPECT_EQ(pixels(buttons->button(QDialogButtonBox::YesToAll)->icon()),
                  pixels(CTheme::Instance()->GetIcon(MenuNewSearch)))
            << "style " << style;
        for (QCheckBox* phrase : m_guide->findChildren<QCheckBox*>()) {
            // Picks the phrase boxes by their text, because the box for searching within the
            // results is in the same list.
            if (phrase->text() == "⟦1401⟧") {
                EXPECT_EQ(pixels(phrase->icon()), pixels(CTheme::Instance()->GetIcon(PhraseSearch)))
                    << "style " << style;
            }
        }
    }
    CTheme::Instance()->SetTheme(ThemeNone);
}

TEST_F(AdvSearchGuideTest, SearchHereRunsTheQueryAndKeepsTheWordsForNextTime) {
    Edit(0)->setText(QStringLiteral("a"));
    Edit(1)->setText(QStringLiteral("b;c"));
    Edit(2)->setText(QStringLiteral("d"));
    OpenAndClick(QDialogButtonBox::Yes);
    EXPECT_EQ(m_searched, QStringList({"(a)&(b|c) !(d)"}));
    EXPECT_EQ(m_guide->result(), QDialog::Accepted);
    // The guide was accepted and hidden but not cleared, so its fields still hold the words for
    // the next opening.
    EXPECT_EQ(Edit(1)->text(), "b;c");
    EXPECT_TRUE(m_started.isEmpty());
}

TEST_F(AdvSearchGuideTest, BoxesKeepTheGuideOpen) {
    Edit(2)->setText(QStringLiteral("d"));
    OpenAndClick(QDialogButtonBox::Yes);
    // Records add up over the whole test: each refused search adds the guide and its box, so the
    // second one below brings the count to 4.
    ASSERT_EQ(m_driver.Records().size(), 2);  // the guide, then the box
    EXPECT_EQ(m_driver.Records()[1].textIds, QStringList({"1012", "1406"}));
    EXPECT_TRUE(m_searched.isEmpty());

    // Within the results but no words: here warns, a new window searches the last.
    Edit(2)->clear();
    Within()->setChecked(true);
    m_last = QStringLiteral("x");
    OpenAndClick(QDialogButtonBox::Yes);
    ASSERT_EQ(m_driver.Records().size(), 4);
    EXPECT_EQ(m_driver.Records()[3].textIds, QStringList({"1049", "1407"}));
    EXPECT_TRUE(m_searched.isEmpty());
    OpenAndClick(QDialogButtonBox::YesToAll);
    ASSERT_EQ(m_started.size(), 1);
    // The new window gets the last query as it was, "x", and not the bracketed "(x)" that Build
    // makes from it.
    EXPECT_EQ(m_started[0],
              QStringList({"/ns", "/s", "x", "/d", "/data/docs", "/e", ".txt;.pdf", "/st", "2"}));
    EXPECT_EQ(m_program, QCoreApplication::applicationFilePath());
}

TEST_F(AdvSearchGuideTest, NewWindowSearchesTheBuiltQuery) {
    m_last = QStringLiteral("x");
    Within()->setChecked(true);
    Edit(1)->setText(QStringLiteral("y"));
    OpenAndClick(QDialogButtonBox::YesToAll);
    ASSERT_EQ(m_started.size(), 1);
    // Index 2 is the query, after "/ns" and "/s".
    EXPECT_EQ(m_started[0].value(2), "(x)&(y)");
    EXPECT_TRUE(m_searched.isEmpty());
}

}  // namespace
