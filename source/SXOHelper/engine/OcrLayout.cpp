// Layout of recognised blocks into text; see OcrLayout.h.
#include "OcrLayout.h"

#include <cstdlib>

namespace {

// Rows are within 10 pixels; separators at 400, 1000 and 2000 pixels of the input image.
constexpr int kRowTolerance = 10;

// The corners run top-left, top-right, bottom-right, bottom-left, and both boxes need all four.
// One match is enough: top edges level at either end, or the bottom of b level with the top of p.
bool onSameRow(const std::vector<cv::Point>& b, const std::vector<cv::Point>& p) {
    return std::abs(b[0].y - p[0].y) <= kRowTolerance ||
           std::abs(b[1].y - p[1].y) <= kRowTolerance ||
           std::abs(b[3].y - p[0].y) <= kRowTolerance || std::abs(b[2].y - p[1].y) <= kRowTolerance;
}

const char* separatorFor(const std::vector<cv::Point>& b, const std::vector<cv::Point>& p) {
    if (!onSameRow(b, p)) {
        return "\n";
    }
    // The left edges are compared, so the previous block's width counts too: edges at x 100 and
    // 650 give 550 and one tab.
    const int distance = std::abs(b[3].x - p[0].x);
    if (distance > 2000) {
        return "\t\t\t\t";
    }
    if (distance > 1000) {
        return "\t\t";
    }
    if (distance > 400) {
        return "\t";
    }
    return " ";
}

}  // namespace

std::string layoutTextBlocks(const std::vector<TextBlock>& blocks) {
    std::string text;
    const std::vector<cv::Point>* previous = nullptr;
    for (const TextBlock& block : blocks) {
        const char* separator = previous ? separatorFor(block.corners, *previous) : "\n";
        // While the text is empty no separator goes in, so the result never starts with one.
        if (!text.empty()) {
            text += separator;
        }
        text += block.text;
        previous = &block.corners;
    }
    return text;
}
