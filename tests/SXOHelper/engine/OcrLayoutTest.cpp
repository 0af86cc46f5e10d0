// Layout of recognised blocks into text: rows, separators and empty blocks.
#include <gtest/gtest.h>

#include "OcrLayout.h"

namespace {

TextBlock Block(int x, int y, const std::string& text, int width = 40, int height = 20) {
    TextBlock block;
    block.corners = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    block.text = text;
    return block;
}

}  // namespace

TEST(OcrLayoutTest, SeparatorFollowsTheDistanceOfTheLeftEdges) {
    struct Case {
        int secondX;
        const char* expected;
    };
    const Case cases[] = {
        {50 + 250, "A B"},     {50 + 400, "A B"},         {50 + 401, "A\tB"},
        {50 + 1000, "A\tB"},   {50 + 1001, "A\t\tB"},     {50 + 1450, "A\t\tB"},
        {50 + 2000, "A\t\tB"}, {50 + 2001, "A\t\t\t\tB"}, {50 + 2050, "A\t\t\t\tB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layoutTextBlocks({Block(50, 100, "A"), Block(c.secondX, 100, "B")}), c.expected)
            << c.secondX;
    }
}

TEST(OcrLayoutTest, RowsAreJudgedAgainstThePreviousBlockOnly) {
    EXPECT_EQ(layoutTextBlocks({}), "");
    EXPECT_EQ(layoutTextBlocks({Block(0, 0, "only")}), "only");
    EXPECT_EQ(layoutTextBlocks({Block(0, 100, "A"), Block(100, 110, "B")}), "A B");
    EXPECT_EQ(layoutTextBlocks({Block(0, 100, "A"), Block(100, 111, "B")}), "A\nB");
    // A bottom edge within 10 pixels of the previous top edge keeps the row.
    EXPECT_EQ(layoutTextBlocks({Block(0, 100, "A"), Block(100, 60, "B", 40, 45)}), "A B");
    // A block left of the previous one is measured by the absolute distance.
    EXPECT_EQ(layoutTextBlocks({Block(900, 100, "A"), Block(10, 100, "B")}), "A\tB");
    // Chains drift: each block is compared with its predecessor, not the row's first.
    EXPECT_EQ(layoutTextBlocks({Block(0, 100, "A"), Block(60, 108, "B"), Block(120, 116, "C")}),
              "A B C");
}

TEST(OcrLayoutTest, EmptyBlocksAddTheirSeparatorButNoText) {
    EXPECT_EQ(layoutTextBlocks({Block(0, 0, "x"), Block(60, 0, ""), Block(120, 0, "y")}), "x  y");
    EXPECT_EQ(layoutTextBlocks({Block(0, 0, ""), Block(60, 0, "y")}), "y");
    EXPECT_EQ(layoutTextBlocks({Block(0, 0, "x"), Block(0, 100, "")}), "x\n");
}
