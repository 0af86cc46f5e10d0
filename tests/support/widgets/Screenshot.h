// Screenshots of widgets under test, written to build/screenshots/<suite>/<name>.png
// for a person to look at. The widget is laid out and rendered offscreen.
#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace sxtest {

// Renders widget (resized to its size hint when it has no size yet) and returns
// the image; writes it as <name>.png into the suite's folder. An empty image when
// the file cannot be written.
QImage SaveScreenshot(QWidget* widget, const QString& suite, const QString& name);

}  // namespace sxtest
