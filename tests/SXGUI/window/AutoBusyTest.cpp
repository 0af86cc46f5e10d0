// The busy guards: a counter above zero while any guard lives, painting off while
// a UI guard lives.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "window/AutoBusyUi.h"

TEST(AutoBusyTest, NestedUiGuardsCountUpAndDownAndRestorePainting) {
    QAtomicInt counter(0);
    QWidget widget;
    ASSERT_TRUE(widget.updatesEnabled());
    {
        CAutoBusyUi outer(&counter, &widget);
        EXPECT_EQ(counter.loadAcquire(), 1);
        EXPECT_FALSE(widget.updatesEnabled());
        {
            CAutoBusyUi inner(&counter, &widget);
            EXPECT_EQ(counter.loadAcquire(), 2);
        }
        EXPECT_EQ(counter.loadAcquire(), 1);
        EXPECT_TRUE(widget.updatesEnabled());  // the inner guard's end turns it on
    }
    EXPECT_EQ(counter.loadAcquire(), 0);
    EXPECT_TRUE(widget.updatesEnabled());
}

TEST(AutoBusyTest, GuardsThroughTheBaseAndWithoutWidgetOnlyCount) {
    QAtomicInt counter(0);
    {
        std::unique_ptr<CAutoBusy> plain = std::make_unique<CAutoBusy>(&counter);
        std::unique_ptr<CAutoBusy> ui = std::make_unique<CAutoBusyUi>(&counter, nullptr);
        EXPECT_EQ(counter.loadAcquire(), 2);
    }
    EXPECT_EQ(counter.loadAcquire(), 0);
}

// A widget that goes away before its guard ends is not touched by it.
TEST(AutoBusyTest, GuardOutlivingItsWidgetOnlyCountsDown) {
    QAtomicInt counter(0);
    auto widget = std::make_unique<QWidget>();
    {
        CAutoBusyUi guard(&counter, widget.get());
        widget.reset();
    }
    EXPECT_EQ(counter.loadAcquire(), 0);
}
