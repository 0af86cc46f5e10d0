// Screenshot comparison (see ScreenDiff.h).
#include "ScreenDiff.h"

#include <QImage>

namespace sxtest {

double DifferingShare(const QString& fileA, QRect areaA, const QString& fileB, QRect areaB) {
    const QImage a = QImage(fileA).convertToFormat(QImage::Format_RGB32);
    const QImage b = QImage(fileB).convertToFormat(QImage::Format_RGB32);
    const QSize common = areaA.size().boundedTo(areaB.size());
    areaA.setSize(common);
    areaB.setSize(common);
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

}  // namespace sxtest
