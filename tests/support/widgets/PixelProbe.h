// Pixel probes of rendered widgets: what colour a region mostly has and how many
// pixels have exactly one colour (alpha ignored). Any thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace sxtest {

// The colour most pixels of rect (clipped to image) have.
QColor DominantColour(const QImage& image, const QRect& rect);
// The pixels of image of exactly colour.
int CountColour(const QImage& image, const QColor& colour);

}  // namespace sxtest
