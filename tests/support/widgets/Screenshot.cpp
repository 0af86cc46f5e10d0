// Widget screenshots (see Screenshot.h).
#include "Screenshot.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

namespace sxtest {

QImage SaveScreenshot(QWidget* widget, const QString& suite, const QString& name) {
    // A widget that was never resized can still report a non-empty default size, so the attribute
    // is tested too.
    if (widget->size().isEmpty() || !widget->testAttribute(Qt::WA_Resized)) {
        widget->resize(widget->sizeHint());
    }
    widget->ensurePolished();
    // Lets pending events, such as layout requests, run before the widget is rendered.
    QApplication::processEvents();
    const QImage image = widget->grab().toImage();
    const QString folder = QString(SX_SCREENSHOT_DIR) + "/" + suite;
    if (!QDir().mkpath(folder) || !image.save(folder + "/" + name + ".png")) {
        return QImage();
    }
    return image;
}

}  // namespace sxtest
