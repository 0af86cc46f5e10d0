// Box geometry of the OCR engine; see BoxGeometry.h. No shared state.
#include "BoxGeometry.h"

#include <clipper.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

std::vector<cv::Point2f> getBox(const cv::RotatedRect& rect) {
    cv::Point2f points[4];
    rect.points(points);
    return std::vector<cv::Point2f>(points, points + 4);
}

// Looks at x alone; getMinBoxes relies on that to split the corners into a left and a right pair.
bool cvPointCompare(const cv::Point& a, const cv::Point& b) {
    return a.x < b.x;
}

std::vector<cv::Point2f> getMinBoxes(const cv::RotatedRect& rect, float& maxSideLen) {
    maxSideLen = std::max(rect.size.width, rect.size.height);
    const std::vector<cv::Point2f> box = getBox(rect);
    // Sort by x rounded half to even (cvRound), stable so equal x keep getBox's order.
    std::vector<int> order = {0, 1, 2, 3};
    std::stable_sort(order.begin(), order.end(), [&box](int a, int b) {
        return cvPointCompare(cv::Point(cvRound(box[a].x), cvRound(box[a].y)),
                              cv::Point(cvRound(box[b].x), cvRound(box[b].y)));
    });
    // The two leftmost corners: the one with the smaller y is the top. At equal y the second in x
    // order becomes top-left.
    int topLeft = order[1], bottomLeft = order[0];
    if (box[order[1]].y > box[order[0]].y) {
        topLeft = order[0];
        bottomLeft = order[1];
    }
    // The same for the right pair; at equal y the last in x order becomes top-right.
    int topRight = order[2], bottomRight = order[3];
    if (box[order[3]].y <= box[order[2]].y) {
        topRight = order[3];
        bottomRight = order[2];
    }
    return {box[topLeft], box[topRight], box[bottomRight], box[bottomLeft]};
}

// Averages over the box's bounding window with a mask of the quadrilateral, so the cost follows
// the box and not the map. The map must not be empty, and only its first channel counts.
float boxScoreFast(const std::vector<cv::Point2f>& corners, const cv::Mat& pred) {
    const int width = pred.cols, height = pred.rows;
    float xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
        xs[i] = corners[i].x;
        ys[i] = corners[i].y;
    }
    // Bounds are rounded outwards, then clamped to the map, and both ends are inclusive: x from
    // 2.3 to 7.6 gives columns 2 to 8, a window 7 wide.
    const int xmin =
        std::clamp(static_cast<int>(std::floor(*std::min_element(xs, xs + 4))), 0, width - 1);
    const int xmax =
        std::clamp(static_cast<int>(std::ceil(*std::max_element(xs, xs + 4))), 0, width - 1);
    const int ymin =
        std::clamp(static_cast<int>(std::floor(*std::min_element(ys, ys + 4))), 0, height - 1);
    const int ymax =
        std::clamp(static_cast<int>(std::ceil(*std::max_element(ys, ys + 4))), 0, height - 1);
    cv::Mat mask = cv::Mat::zeros(ymax - ymin + 1, xmax - xmin + 1, CV_8UC1);
    cv::Point polygon[4];
    for (int i = 0; i < 4; ++i) {
        // Corners move into the window's coordinates. Those of a clamped box may lie outside the
        // mask, where fillPoly clips them.
        polygon[i] = cv::Point(static_cast<int>(xs[i]) - xmin, static_cast<int>(ys[i]) - ymin);
    }
    const cv::Point* polygons[1] = {polygon};
    const int counts[1] = {4};
    cv::fillPoly(mask, polygons, counts, 1, cv::Scalar(1));
    cv::Mat window = pred(cv::Rect(xmin, ymin, xmax - xmin + 1, ymax - ymin + 1));
    return static_cast<float>(cv::mean(window, mask)[0]);
}

// Shoelace formula; the modulo joins the last corner to the first, and fabs makes the winding
// irrelevant. A 100 x 20 box at ratio 1.5 gives 2000 * 1.5 / 240 = 12.5. The corners must not all
// coincide, as the perimeter divides.
float getContourArea(const std::vector<cv::Point2f>& box, float unClipRatio) {
    const size_t n = box.size();
    float area = 0.0f, perimeter = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        area += box[i].x * box[j].y - box[i].y * box[j].x;
        const float dx = box[i].x - box[j].x, dy = box[i].y - box[j].y;
        perimeter += std::sqrt(dx * dx + dy * dy);
    }
    return std::fabs(area * 0.5f) * unClipRatio / perimeter;
}

// Moves each side outwards by that distance and fits a rectangle round the result: a 100 x 20 box
// with distance 12.5 becomes about 125 x 45. Clipper works on integers, so fractions of the
// corners are cut off.
cv::RotatedRect unClip(const std::vector<cv::Point2f>& box, float unClipRatio) {
    const float distance = getContourArea(box, unClipRatio);
    ClipperLib::Path path;
    for (const cv::Point2f& p : box) {
        path.push_back(ClipperLib::IntPoint(static_cast<int>(p.x), static_cast<int>(p.y)));
    }
    // The miter limit has no effect with round joins; the arc tolerance lets the rounded corners
    // deviate by a quarter pixel at most.
    ClipperLib::ClipperOffset offset(2.0, 0.25);
    offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths solution;
    offset.Execute(solution, static_cast<double>(distance));
    std::vector<cv::Point2f> points;
    for (const ClipperLib::Path& p : solution) {
        for (const ClipperLib::IntPoint& ip : p) {
            points.emplace_back(static_cast<float>(ip.X), static_cast<float>(ip.Y));
        }
    }
    // An offset that leaves no polygon gives a 1 x 1 rectangle at the origin, as there are no
    // points to fit.
    if (points.empty()) {
        return cv::RotatedRect(cv::Point2f(0, 0), cv::Size2f(1, 1), 0);
    }
    return cv::minAreaRect(points);
}

// Corners must come in getMinBoxes order, since width is taken from corners 0 and 1 and height
// from 0 and 3, and must lie within the image, or taking the crop throws. They are passed by value
// because they are shifted below.
cv::Mat getRotateCropImage(const cv::Mat& src, std::vector<cv::Point> corners) {
    int left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
    for (const cv::Point& p : corners) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    if (right <= left || bottom <= top) {
        return cv::Mat();
    }
    // A copy, so a part image never shares pixels with the source.
    const cv::Mat crop = src(cv::Rect(left, top, right - left, bottom - top)).clone();
    // The warp reads from the crop, so the corners must be relative to its top-left.
    for (cv::Point& p : corners) {
        p -= cv::Point(left, top);
    }
    const int w = static_cast<int>(
        std::hypot(double(corners[0].x - corners[1].x), double(corners[0].y - corners[1].y)));
    const int h = static_cast<int>(
        std::hypot(double(corners[0].x - corners[3].x), double(corners[0].y - corners[3].y)));
    // Two corners may coincide although the bounding box has an area.
    if (w <= 0 || h <= 0) {
        return cv::Mat();
    }
    const cv::Point2f from[4] = {corners[0], corners[1], corners[2], corners[3]};
    const cv::Point2f to[4] = {{0.f, 0.f}, {float(w), 0.f}, {float(w), float(h)}, {0.f, float(h)}};
    const cv::Mat transform = cv::getPerspectiveTransform(from, to);
    cv::Mat part;
    cv::warpPerspective(crop, part, transform, cv::Size(w, h), cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar(0));
    // From 1.5 times as tall as wide, the part gets a quarter turn counter-clockwise: 40 x 60
    // (width x height) becomes 60 x 40.
    if (double(float(part.rows)) >= double(float(part.cols)) * 1.5) {
        cv::Mat turned;
        cv::transpose(part, turned);
        cv::flip(turned, turned, 0);
        return turned;
    }
    return part;
}

// Scales to the target height, then pads on the right with white or cuts the excess. For a 192 x
// 48 target, 50 x 24 becomes 100 wide plus 92 white columns; 100 x 24 becomes 200 and loses 8. The
// source must be 8-bit with three channels, like the canvas.
cv::Mat adjustTargetImg(const cv::Mat& src, int dstWidth, int dstHeight) {
    const int newWidth = static_cast<int>(float(dstHeight) / float(src.rows) * float(src.cols));
    cv::Mat resized;
    cv::resize(src, resized, cv::Size(newWidth, dstHeight), 0, 0, cv::INTER_LINEAR);
    cv::Mat canvas(dstHeight, dstWidth, CV_8UC3, cv::Scalar(255, 255, 255));
    if (newWidth < dstWidth) {
        resized.copyTo(canvas(cv::Rect(0, 0, newWidth, dstHeight)));
    } else {
        resized(cv::Rect(0, 0, dstWidth, dstHeight)).copyTo(canvas);
    }
    return canvas;
}

cv::Mat matRotateClockWise180(cv::Mat src) {
    cv::flip(src, src, 0);
    cv::flip(src, src, 1);
    return src;
}

cv::Mat matRotateClockWise90(cv::Mat src) {
    // For an image that is not square, transpose allocates a new buffer for this local header, so
    // callers must use the returned image.
    cv::transpose(src, src);
    cv::flip(src, src, 1);
    return src;
}

// Up to 8 pixels apart in y counts as one line, ordered by x; from 10 the upper goes first. At
// exactly 9 neither precedes the other, so their order stays.
bool comparisonBox(const TextBlock& a, const TextBlock& b) {
    const cv::Point& pa = a.corners[0];
    const cv::Point& pb = b.corners[0];
    if (pa.y + 9 < pb.y) {
        return true;
    }
    if (std::abs(pa.y - pb.y) > 8) {
        return false;
    }
    return pa.x < pb.x;
}

void sortedBoxes(std::vector<TextBlock>& blocks) {
    if (blocks.size() < 2) {
        return;
    }
    // comparisonBox is no strict weak ordering across chained 9-pixel bands; a
    // stable insertion sort stays within the list whatever the comparison says.
    for (size_t i = 1; i < blocks.size(); ++i) {
        for (size_t j = i; j > 0 && comparisonBox(blocks[j], blocks[j - 1]); --j) {
            std::swap(blocks[j], blocks[j - 1]);
        }
    }
    // One pass over neighbours that also settles a difference of 9: (50,10) before (20,19) is
    // swapped here, though comparisonBox leaves it.
    for (size_t i = 0; i + 1 < blocks.size(); ++i) {
        const cv::Point& p = blocks[i].corners[0];
        const cv::Point& q = blocks[i + 1].corners[0];
        if (std::abs(q.y - p.y) <= 9 && q.x < p.x) {
            std::swap(blocks[i], blocks[i + 1]);
        }
    }
}

// Keeps the order of the parts, an unclassified -1 included.
std::vector<int> getAngleIndexes(const std::vector<Angle>& angles) {
    std::vector<int> indexes;
    indexes.reserve(angles.size());
    for (const Angle& angle : angles) {
        indexes.push_back(angle.index);
    }
    return indexes;
}
