// Screenshot comparison (see ScreenDiff.h).
#include "ScreenDiff.h"

#include <QImage>

namespace sxtest {

// Compares the two areas pixel by pixel from their top left corners, over the smaller width and
// height: 100x50 against 80x60 compares 80x50, and 40 differing pixels of those 4000 give 0.01.
double DifferingShare(const QString& fileA, QRect areaA, const QString& fileB, QRect areaB) {
    const QImage a = QImage(fileA).convertToFormat(QImage::Format_RGB32);
    const QImage b = QImage(fileB).convertToFormat(QImage::Format_RGB32);
    const QSize common = areaA.size().boundedTo(areaB.size());
    areaA.setSize(common);
    areaB.setSize(common);
    // An unreadable file gives a null image, whose empty rect contains no area, so it ends here
    // too; -1 cannot be mistaken for a share, which is 0 to 1.
    if (common.isEmpty() || !a.rect().contains(areaA) || !b.rect().contains(areaB)) {
        return -1;
    }
    qint64 differing = 0;
    for (int y = 0; y < common.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(areaA.top() + y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(areaB.top() + y));
        for (int x = 0; x < common.width(); ++x) {
            differing += rowA[areaA.left() + x] != rowB[areaB.left() + x] ? 1 : 0;
        }
    }
    return double(differing) / (qint64(common.width()) * common.height());
}

int DarkPixels(const QString& file, const QRect& area) {
    const QImage picture = QImage(file).convertToFormat(QImage::Format_RGB32);
    if (area.isEmpty() || !picture.rect().contains(area)) {
        return -1;
    }
    // Grey levels run from 0 (black) to 255; exactly 100 does not count as dark.
    constexpr int kDark = 100;
    int dark = 0;
    // QRect's bottom() and right() are the last row and column inside the area, hence <=.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            dark += qGray(row[x]) < kDark ? 1 : 0;
        }
    }
    return dark;
}

}  // namespace sxtest
