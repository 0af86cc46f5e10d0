// The marked scroll bar draws its marks where the scaled line lies, group 1 over
// group 0, and nothing else: read back from a painted image.
#include <gtest/gtest.h>

#include <QImage>

#include "preview/MarkedScrollBar.h"

namespace {

// Every test paints at 17 by 203 pixels, the height passed to MarkTop, on white, so the
// coordinates in the checks hold for all of them.
QImage Paint(CMarkedScrollBar& bar) {
    bar.resize(17, 203);
    QImage image(bar.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    bar.render(&image);
    return image;
}

TEST(MarkedScrollBar, MarkSitsAtTheScaledLineThreePixelsHigh) {
    CMarkedScrollBar bar;
    bar.groupColors[0] = QColor(255, 0, 0);
    // The same line twice still gives a single mark of three rows.
    bar.groupMarks[0] = {50, 50};
    const QImage image = Paint(bar);
    // Half of 203 is 101.5, cut to 101; the mark then covers rows 101 to 103.
    EXPECT_EQ(bar.MarkTop(50, 203), 101);
    for (int y = 101; y < 104; ++y) {
        EXPECT_EQ(image.pixelColor(3, y), QColor(255, 0, 0)) << y;
        // With a width of 17, column 13 is still coloured and column 14 is not.
        EXPECT_EQ(image.pixelColor(bar.width() - 4, y), QColor(255, 0, 0)) << y;
        EXPECT_NE(image.pixelColor(bar.width() - 3, y), QColor(255, 0, 0)) << y;
    }
    EXPECT_NE(image.pixelColor(8, 100), QColor(255, 0, 0));
    EXPECT_NE(image.pixelColor(8, 104), QColor(255, 0, 0));
}

TEST(MarkedScrollBar, FindGroupHidesThePatternMarkOfTheSameLine) {
    CMarkedScrollBar bar;
    bar.groupColors[0] = QColor(255, 0, 0);
    bar.groupColors[1] = QColor(0, 0, 255);
    // Group 1 is filled before group 0, so the order of drawing cannot come from the order of
    // filling.
    bar.groupMarks[1] = {10};
    bar.groupMarks[0] = {10, 80};
    const QImage image = Paint(bar);
    EXPECT_EQ(image.pixelColor(8, bar.MarkTop(10, 203)), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(8, bar.MarkTop(80, 203)), QColor(255, 0, 0));
}

TEST(MarkedScrollBar, MarginAndTotalScaleTheMarks) {
    CMarkedScrollBar bar;
    bar.total = 1000;
    bar.margin = 17;
    bar.groupColors[1] = QColor(0, 128, 0);
    bar.groupMarks[1] = {0, 999};
    const QImage image = Paint(bar);
    EXPECT_EQ(bar.MarkTop(0, 203), 17);
    EXPECT_EQ(bar.MarkTop(999, 203), 17 + int(169 * 0.999));
    EXPECT_EQ(image.pixelColor(8, 17), QColor(0, 128, 0));
    EXPECT_EQ(image.pixelColor(8, bar.MarkTop(999, 203)), QColor(0, 128, 0));
}

TEST(MarkedScrollBar, WithoutMarksItPaintsAsAPlainScrollBar) {
    CMarkedScrollBar marked;
    QScrollBar plain(Qt::Vertical);
    plain.resize(17, 203);
    QImage expected(plain.size(), QImage::Format_ARGB32);
    // The same white ground as in Paint, or pixels that neither bar draws would differ.
    expected.fill(Qt::white);
    plain.render(&expected);
    EXPECT_EQ(Paint(marked), expected);
}

}  // namespace
