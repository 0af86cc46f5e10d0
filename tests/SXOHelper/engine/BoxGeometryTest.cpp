// Box geometry of the OCR engine: corner order, box scores, the polygon offset,
// part image cutting and the reading order.
#include <gtest/gtest.h>

#include "BoxGeometry.h"

#include <opencv2/imgproc.hpp>

namespace {

TextBlock BlockAt(int x, int y, const std::string& text = std::string()) {
    TextBlock block;
    block.corners = {{x, y}, {x + 50, y}, {x + 50, y + 20}, {x, y + 20}};
    block.text = text;
    return block;
}

std::string Order(const std::vector<TextBlock>& blocks) {
    std::string order;
    for (const TextBlock& block : blocks) {
        order += block.text;
    }
    return order;
}

}  // namespace

TEST(BoxGeometryTest, MinBoxesOrdersCornersClockwiseFromTopLeft) {
    float longSide = 0.f;
    const auto corners =
        getMinBoxes(cv::RotatedRect(cv::Point2f(60, 20), cv::Size2f(100, 20), 0), longSide);
    EXPECT_FLOAT_EQ(longSide, 100.f);
    ASSERT_EQ(corners.size(), 4u);
    EXPECT_EQ(corners[0], cv::Point2f(10, 10));
    EXPECT_EQ(corners[1], cv::Point2f(110, 10));
    EXPECT_EQ(corners[2], cv::Point2f(110, 30));
    EXPECT_EQ(corners[3], cv::Point2f(10, 30));

    // A rectangle turned by 30 degrees still gives top-left first and bottom-left last.
    const auto turned =
        getMinBoxes(cv::RotatedRect(cv::Point2f(100, 100), cv::Size2f(80, 20), 30), longSide);
    EXPECT_FLOAT_EQ(longSide, 80.f);
    EXPECT_LT(turned[0].x, turned[1].x);
    EXPECT_LT(turned[0].y, turned[3].y);
    EXPECT_LT(turned[1].y, turned[2].y);
}

TEST(BoxGeometryTest, BoxScoreIsTheMeanInsideTheQuadrilateralAndClampsToTheMap) {
    cv::Mat pred = cv::Mat::zeros(100, 100, CV_32FC1);
    pred(cv::Rect(10, 10, 41, 21)).setTo(0.8f);
    const std::vector<cv::Point2f> inside = {{10, 10}, {50, 10}, {50, 30}, {10, 30}};
    EXPECT_NEAR(boxScoreFast(inside, pred), 0.8f, 1e-6);

    // Partly outside the map: the window is clamped and the score stays a mean of the map.
    const std::vector<cv::Point2f> outside = {{-20, -20}, {50, -20}, {50, 30}, {-20, 30}};
    const float score = boxScoreFast(outside, pred);
    EXPECT_GT(score, 0.f);
    EXPECT_LT(score, 0.8f);
}

TEST(BoxGeometryTest, UnClipGrowsARectangleByTheOffsetDistance) {
    const std::vector<cv::Point2f> box = {{0, 0}, {100, 0}, {100, 20}, {0, 20}};
    EXPECT_NEAR(getContourArea(box, 1.6f), 13.3333f, 1e-3);
    const cv::RotatedRect grown = unClip(box, 1.6f);
    const float longer = std::max(grown.size.width, grown.size.height);
    const float shorter = std::min(grown.size.width, grown.size.height);
    EXPECT_NEAR(longer, 126.7f, 1.0f);
    EXPECT_NEAR(shorter, 46.7f, 1.0f);
    EXPECT_NEAR(grown.center.x, 50.f, 1.0f);
    EXPECT_NEAR(grown.center.y, 10.f, 1.0f);
}

TEST(BoxGeometryTest, CropCutsAnAxisAlignedBoxAndTurnsOnlyTallParts) {
    cv::Mat image(200, 200, CV_8UC3, cv::Scalar(255, 255, 255));
    const cv::Mat part = getRotateCropImage(image, {{10, 10}, {110, 10}, {110, 30}, {10, 30}});
    EXPECT_EQ(part.cols, 100);
    EXPECT_EQ(part.rows, 20);
    // The part owns its pixels.
    EXPECT_NE(part.data, image.data);

    struct Case {
        int width, height;
        bool turned;
    };
    const Case cases[] = {{20, 30, true}, {20, 29, false}};
    for (const Case& c : cases) {
        const cv::Mat cut =
            getRotateCropImage(image, {{0, 0}, {c.width, 0}, {c.width, c.height}, {0, c.height}});
        EXPECT_EQ(cut.cols, c.turned ? c.height : c.width) << c.height;
        EXPECT_EQ(cut.rows, c.turned ? c.width : c.height) << c.height;
    }
    // A box without width gives an empty part instead of failing.
    EXPECT_TRUE(getRotateCropImage(image, {{5, 5}, {5, 5}, {5, 40}, {5, 40}}).empty());
}

TEST(BoxGeometryTest, TurningBy180MovesTheTopLeftPixelToTheBottomRight) {
    cv::Mat image(4, 6, CV_8UC3, cv::Scalar(0, 0, 0));
    image.at<cv::Vec3b>(0, 0) = cv::Vec3b(1, 2, 3);
    const cv::Mat turned = matRotateClockWise180(image);
    EXPECT_EQ(turned.at<cv::Vec3b>(3, 5), cv::Vec3b(1, 2, 3));
    EXPECT_EQ(turned.data, image.data);  // in place
}

TEST(BoxGeometryTest, ReadingOrderGoesTopToBottomThenLeftToRight) {
    struct Case {
        std::vector<TextBlock> blocks;
        std::string expected;
    };
    const Case cases[] = {
        {{BlockAt(300, 100, "b"), BlockAt(10, 100, "a")}, "ab"},
        // tops 9 apart count as one row; the swap pass puts the left one first
        {{BlockAt(10, 109, "a"), BlockAt(300, 100, "b")}, "ab"},
        {{BlockAt(300, 100, "b"), BlockAt(10, 109, "a")}, "ab"},
        // tops 10 apart stay top to bottom whatever their x
        {{BlockAt(10, 110, "b"), BlockAt(300, 100, "a")}, "ab"},
        {{BlockAt(10, 300, "c"), BlockAt(10, 10, "a"), BlockAt(10, 150, "b")}, "abc"},
    };
    for (Case c : cases) {
        sortedBoxes(c.blocks);
        EXPECT_EQ(Order(c.blocks), c.expected);
    }
    std::vector<TextBlock> one = {BlockAt(5, 5, "x")};
    sortedBoxes(one);
    EXPECT_EQ(Order(one), "x");
}
