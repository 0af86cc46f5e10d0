// The image view's label (see ImageLabel.h).
#include "preview/ImageLabel.h"

#include <QPaintEvent>
#include <QPainter>

// Maps the exposed rectangle back into the pixmap's own pixels and lets the painter scale just
// that piece; without a pixmap or an area, QLabel paints.
void CImageLabel::paintEvent(QPaintEvent* event) {
    const QPixmap shown = pixmap(Qt::ReturnByValue);
    if (shown.isNull() || width() <= 0 || height() <= 0) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect exposed = event->rect();
    // A 6000-pixel-wide pixmap in a 1500-pixel-wide label gives 4, so exposed x 100 reads from
    // 400.
    const qreal sx = qreal(shown.width()) / width();
    const qreal sy = qreal(shown.height()) / height();
    const QRectF from(exposed.x() * sx, exposed.y() * sy, exposed.width() * sx,
                      exposed.height() * sy);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(exposed), shown, from);
}
