// Pixel probes (see PixelProbe.h).
#include "PixelProbe.h"

#include <QHash>

namespace sxtest {

QColor DominantColour(const QImage& image, const QRect& rect) {
    const QRect area = rect & image.rect();
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y) & 0xffffff];
        }
    }
    QRgb best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        best = it.value() > counts.value(best) ? it.key() : best;
    }
    return QColor(best);
}

int CountColour(const QImage& image, const QColor& colour) {
    const QRgb want = colour.rgb() & 0xffffff;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += (image.pixel(x, y) & 0xffffff) == want ? 1 : 0;
        }
    }
    return count;
}

}  // namespace sxtest
