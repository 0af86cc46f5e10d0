// Pixel probes of rendered widgets: what colour a region mostly has, how many
// pixels have exactly one colour (alpha ignored), and how light an icon is and how
// well it stands out from a colour. Any thread, but FaceColour: main thread.
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRect>

class QWidget;

namespace sxtest {

// The colour most pixels of rect (clipped to image) have.
QColor DominantColour(const QImage& image, const QRect& rect);
// The pixels of image of exactly colour.
int CountColour(const QImage& image, const QColor& colour);
// The mean lightness (0..255) of the nearly opaque pixels of icon drawn at 20x20;
// -1 when it draws none.
int IconLightness(const QIcon& icon);
// The contrast ratio (1..21, as the web's accessibility guidelines define it) of the
// mean colour of icon's nearly opaque pixels at 20x20 against background; 1 when
// it draws none.
double IconContrast(const QIcon& icon, const QColor& background);
// The colour most of widget's painted face has, 3 pixels inside its frame.
QColor FaceColour(QWidget* widget);

}  // namespace sxtest
