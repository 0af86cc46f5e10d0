// Pixel probes (see PixelProbe.h).
#include "PixelProbe.h"

#include <QHash>
#include <QList>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace sxtest {

// Tallies pixels by RGB in a hash and takes the highest count. An area left empty by the clipping
// gives black, and a tie goes to whichever colour the hash yields first.
QColor DominantColour(const QImage& image, const QRect& rect) {
    const QRect area = rect & image.rect();
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // The mask drops alpha, so pixels that differ only in opacity share one count.
            ++counts[image.pixel(x, y) & 0xffffff];
        }
    }
    QRgb best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Black is the starting best with its real count, or 0 when absent: with 3 black and 5
        // white pixels, 5 > 3 moves best to white.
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

namespace {

// The icon's nearly opaque pixels at the size the probes draw it.
QList<QColor> OpaquePixels(const QIcon& icon) {
    const QImage image = icon.pixmap(20, 20).toImage();
    QList<QColor> pixels;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The cut at 200 leaves out translucent pixels such as soft edges, which would skew
            // the means.
            if (pixel.alpha() > 200) {
                pixels << pixel;
            }
        }
    }
    return pixels;
}

// Turns an sRGB channel in 0..1 into linear light, as luminance needs: 0.5 becomes about 0.21.
double Channel(double value) {
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& colour) {
    return 0.2126 * Channel(colour.redF()) + 0.7152 * Channel(colour.greenF()) +
           0.0722 * Channel(colour.blueF());
}

}  // namespace

int IconLightness(const QIcon& icon) {
    const QList<QColor> pixels = OpaquePixels(icon);
    int sum = 0;
    for (const QColor& pixel : pixels) {
        sum += pixel.lightness();
    }
    // -1 cannot be mistaken for a mean, since black already gives 0; the test also avoids dividing
    // by zero.
    return pixels.isEmpty() ? -1 : sum / pixels.size();
}

double IconContrast(const QIcon& icon, const QColor& background) {
    const QList<QColor> pixels = OpaquePixels(icon);
    if (pixels.isEmpty()) {
        return 1.0;
    }
    double red = 0;
    double green = 0;
    double blue = 0;
    for (const QColor& pixel : pixels) {
        red += pixel.redF();
        green += pixel.greenF();
        blue += pixel.blueF();
    }
    const int n = pixels.size();
    // The channels are averaged as stored and made linear only afterwards, inside Luminance.
    const double a = Luminance(QColor::fromRgbF(red / n, green / n, blue / n));
    const double b = Luminance(background);
    // Lighter over darker, so swapping icon and background changes nothing. White on black gives
    // 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor FaceColour(QWidget* widget) {
    // The margin keeps the frame's pixels out of the count.
    return DominantColour(widget->grab().toImage(), widget->rect().adjusted(3, 3, -3, -3));
}

}  // namespace sxtest
