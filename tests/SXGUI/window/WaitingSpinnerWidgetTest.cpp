// The waiting spinner: its sizes with and without text, centring on its parent,
// disabling the parent while it spins (also when destroyed spinning), the fading
// trail of the program's look and its white variant on the dark theme.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "Screenshot.h"
#include "filetypes/Theme.h"
#include "preview/WaitingSpinnerWidget.h"

namespace {

// A panel standing for the widget that waits.
std::unique_ptr<QWidget> MakePanel() {
    auto panel = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(panel.get());
    layout->addWidget(new QLabel("Loading the preview of report.docx"));
    panel->resize(240, 160);
    return panel;
}

TEST(WaitingSpinnerWidgetTest, SizesFollowTheRingAndTheText) {
    CWaitingSpinnerWidget plain(nullptr, true, true);
    EXPECT_TRUE(plain.isHidden());
    EXPECT_EQ(plain.findChild<QTimer*>()->interval(), 31);  // 1000 / (20 lines x pi/2)
    EXPECT_EQ(plain.size(), QSize(40, 40));
    plain.ApplyDefaultStyle(false);
    EXPECT_EQ(plain.size(), QSize(40, 40));
    EXPECT_EQ(plain.findChild<QTimer*>()->interval(), 83);

    const QString text = "Starting the index service";
    plain.SetText(text);
    const QFontMetrics metrics(plain.font());
    ASSERT_GT(1.2 * metrics.horizontalAdvance(text), 40);
    EXPECT_EQ(plain.width(), static_cast<int>(1.2 * metrics.horizontalAdvance(text)));
    EXPECT_EQ(plain.height(), 40 + 10 + metrics.height());
    plain.SetText("");
    EXPECT_EQ(plain.size(), QSize(40, 40));
}

TEST(WaitingSpinnerWidgetTest, TrailFadesBehindTheBrightLine) {
    CWaitingSpinnerWidget spinner;
    spinner.ApplyDefaultStyle(false);
    // Counter 0: line 0 is bright; line i is 12 - i steps behind (threshold 8).
    const double step = (1.0 - 0.15) / 9;
    struct Case {
        int line;
        double alpha;
    };
    const Case kCases[] = {{0, 1.0},  {11, 1.0 - step}, {10, 1.0 - 2 * step}, {4, 1.0 - 8 * step},
                           {3, 0.15}, {1, 0.15}};
    for (const Case& c : kCases) {
        const QColor color = spinner.CurrentLineColor(c.line);
        EXPECT_NEAR(color.alphaF(), c.alpha, 0.01) << c.line;
        EXPECT_EQ(color.rgb(), QColor(81, 4, 71).rgb()) << c.line;
    }
}

TEST(WaitingSpinnerWidgetTest, SpinningCentresOnAndDisablesItsParent) {
    auto panel = MakePanel();
    panel->show();
    auto* spinner = new CWaitingSpinnerWidget(panel.get(), true, true);
    spinner->ApplyDefaultStyle(false);
    spinner->SetText("Loading");
    spinner->start();
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_TRUE(spinner->IsSpinning());
    EXPECT_FALSE(panel->isEnabled());
    EXPECT_EQ(spinner->pos(), QPoint(panel->width() / 2 - spinner->width() / 2,
                                     panel->height() / 2 - spinner->height() / 2));
    sxtest::SaveScreenshot(panel.get(), "window", "spinner-light");
    spinner->stop();
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_TRUE(panel->isEnabled());

    // Destroyed while spinning, it gives the parent back.
    spinner->start();
    ASSERT_FALSE(panel->isEnabled());
    delete spinner;
    EXPECT_TRUE(panel->isEnabled());

    // Asked not to disable, it leaves the parent alone.
    CWaitingSpinnerWidget polite(panel.get(), true, false);
    polite.start();
    EXPECT_TRUE(panel->isEnabled());
}

TEST(WaitingSpinnerWidgetTest, WithoutParentNothingMovesOrIsDisabled) {
    CWaitingSpinnerWidget spinner(nullptr, true, true);
    spinner.move(7, 9);
    spinner.start();
    EXPECT_EQ(spinner.pos(), QPoint(7, 9));
    EXPECT_TRUE(spinner.isEnabled());
    spinner.stop();
    EXPECT_TRUE(spinner.isHidden());
}

TEST(WaitingSpinnerWidgetTest, DarkThemeSpinsWhite) {
    CTheme::Instance()->SetTheme(ThemeDark);
    auto panel = MakePanel();
    // A dark pane under the spinner, as the preview is on this theme.
    panel->setStyleSheet("background-color: #1f1f1f;");
    panel->show();
    CWaitingSpinnerWidget spinner(panel.get(), true, true);
    spinner.ApplyDefaultStyle(CTheme::Instance()->GetTheme() == ThemeDark);
    spinner.SetText("Loading");
    spinner.start();
    EXPECT_EQ(spinner.CurrentLineColor(0), QColor(Qt::white));
    const QImage shot = sxtest::SaveScreenshot(panel.get(), "window", "spinner-dark");
    // The bright line (pointing right from the centre) is painted white.
    const QPoint centre = spinner.mapTo(panel.get(), QPoint(spinner.width() / 2, 20));
    EXPECT_EQ(shot.pixelColor(centre + QPoint(15, 0)), QColor(Qt::white));
    spinner.stop();
    CTheme::Instance()->SetTheme(ThemeNone);
}

}  // namespace
