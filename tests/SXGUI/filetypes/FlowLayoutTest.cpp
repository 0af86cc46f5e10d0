// The flow layout: where lines break (an item stays only when it ends left of the
// area's last pixel column; the gap after a line's last item does not count; the
// first item of a line never wraps), the height it asks for a width, the empty
// layout's sizes, spacings taken from the parent widget's style or the items'
// push-button spacing, and out-of-range item access.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSpacerItem>
#include <QStyle>
#include <QWidget>
#include <memory>

#include "filetypes/FlowLayout.h"

namespace {

constexpr int kItemWidth = 50;
constexpr int kItemHeight = 20;
constexpr int kHGap = 10;
constexpr int kVGap = 5;

// A layout of count items of 50 x 20 with gaps 10 and 5 and margin.
std::unique_ptr<FlowLayout> Layout(int count, int margin = 0) {
    auto layout = std::make_unique<FlowLayout>(margin, kHGap, kVGap);
    for (int i = 0; i < count; ++i) {
        layout->addItem(new QSpacerItem(kItemWidth, kItemHeight));
    }
    return layout;
}

TEST(FlowLayoutTest, LinesBreakWhereTheNextItemWouldPassTheLastColumn) {
    const struct {
        const char* why;
        int items;
        int margin;
        int width;
        int height;
        QList<QPoint> positions;
    } cases[] = {
        {"the second ends on the last column but one", 2, 0, 111, 20, {{0, 0}, {60, 0}}},
        {"the second would end on the last column", 2, 0, 110, 45, {{0, 0}, {0, 25}}},
        {"the gap after the last item is not counted", 3, 0, 171, 20, {{0, 0}, {60, 0}, {120, 0}}},
        {"three lines", 3, 0, 60, 70, {{0, 0}, {0, 25}, {0, 50}}},
        {"an item wider than the area gets a line of its own", 2, 0, 30, 45, {{0, 0}, {0, 25}}},
        {"margins shrink the area", 2, 4, 118, 53, {{4, 4}, {4, 29}}},
        {"margins: the two fit", 2, 4, 120, 28, {{4, 4}, {64, 4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto layout = Layout(c.items, c.margin);
        EXPECT_EQ(layout->heightForWidth(c.width), c.height);
        layout->setGeometry(QRect(0, 0, c.width, c.height));
        for (int i = 0; i < c.items; ++i) {
            EXPECT_EQ(layout->itemAt(i)->geometry(),
                      QRect(c.positions[i], QSize(kItemWidth, kItemHeight)))
                << i;
        }
    }
}

TEST(FlowLayoutTest, AnEmptyLayoutAsksForItsMarginsOnly) {
    FlowLayout layout(6, kHGap, kVGap);
    EXPECT_EQ(layout.count(), 0);
    EXPECT_EQ(layout.heightForWidth(100), 12);
    EXPECT_EQ(layout.minimumSize(), QSize(11, 11));
    EXPECT_EQ(layout.sizeHint(), QSize(11, 11));
    EXPECT_TRUE(layout.hasHeightForWidth());
    EXPECT_EQ(layout.expandingDirections(), Qt::Orientations());
}

TEST(FlowLayoutTest, TheMinimumIsTheLargestItemPlusTheMargins) {
    QWidget owner;
    auto* layout = new FlowLayout(3, kHGap, kVGap);
    owner.setLayout(layout);
    auto* wide = new QWidget;
    wide->setMinimumSize(80, 10);
    auto* tall = new QWidget;
    tall->setMinimumSize(20, 40);
    layout->addWidget(wide);
    layout->addWidget(tall);
    EXPECT_EQ(layout->minimumSize(), QSize(86, 46));
}

TEST(FlowLayoutTest, NegativeSpacingsComeFromTheParentOrTheItemsStyle) {
    QWidget owner;
    auto* layout = new FlowLayout(0, -1, -1);
    EXPECT_EQ(layout->horizontalGap(), -1);  // no parent yet
    owner.setLayout(layout);
    EXPECT_EQ(layout->horizontalGap(),
              owner.style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, &owner));
    EXPECT_EQ(layout->verticalGap(),
              owner.style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, &owner));

    // Without a parent: the style's push-button spacing (an item without a widget
    // takes the application's style).
    FlowLayout orphan(0, -1, -1);
    orphan.addItem(new QSpacerItem(kItemWidth, kItemHeight));
    orphan.addItem(new QSpacerItem(kItemWidth, kItemHeight));
    const int gap = QApplication::style()->layoutSpacing(QSizePolicy::PushButton,
                                                         QSizePolicy::PushButton, Qt::Horizontal);
    orphan.setGeometry(QRect(0, 0, 1000, 100));
    EXPECT_EQ(orphan.itemAt(1)->geometry().x(), kItemWidth + gap);
}

TEST(FlowLayoutTest, OutOfRangeItemsAreNullAndChangeNothing) {
    auto layout = Layout(2);
    EXPECT_EQ(layout->itemAt(-1), nullptr);
    EXPECT_EQ(layout->itemAt(2), nullptr);
    EXPECT_EQ(layout->takeAt(2), nullptr);
    EXPECT_EQ(layout->takeAt(-1), nullptr);
    EXPECT_EQ(layout->count(), 2);
    std::unique_ptr<QLayoutItem> taken(layout->takeAt(0));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(layout->count(), 1);
}

}  // namespace
