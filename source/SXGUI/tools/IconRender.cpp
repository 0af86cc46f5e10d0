// Build-time host tool: renders one of the program's SVG icons to a raster file.
//   sxiconrender <in.svg> <out.png|out.ico> <size>
//       writes a size x size image; the format follows the output's suffix (the
//       ico writer is Qt's image-format plugin).
//   sxiconrender --frames <count> <in.svg> <out-prefix> <size>
//       writes count PNG frames <out-prefix>NN.png, the drawing turned by
//       360/count degrees more in each, which a script assembles into an animation.
// Exits non-zero with a message on standard error when it cannot read or write.
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {

QImage Render(QSvgRenderer& renderer, int size, qreal angle) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(size / 2.0, size / 2.0);
    painter.rotate(angle);
    painter.translate(-size / 2.0, -size / 2.0);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    return image;
}

bool Write(const QImage& image, const QString& path) {
    QImageWriter writer(path);
    if (writer.write(image)) {
        return true;
    }
    std::fprintf(stderr, "sxiconrender: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(writer.errorString()));
    return false;
}

int Run(const QStringList& args) {
    const bool frames = args.size() == 6 && args.at(1) == "--frames";
    if (!frames && args.size() != 4) {
        std::fprintf(stderr, "usage: sxiconrender [--frames N] in.svg out size\n");
        return 2;
    }
    const int first = frames ? 3 : 1;
    const int count = frames ? args.at(2).toInt() : 1;
    const int size = args.at(first + 2).toInt();
    QSvgRenderer renderer(args.at(first));
    if (!renderer.isValid() || size <= 0 || count <= 0) {
        std::fprintf(stderr, "sxiconrender: cannot read %s\n", qPrintable(args.at(first)));
        return 1;
    }
    if (!frames) {
        return Write(Render(renderer, size, 0), args.at(first + 1)) ? 0 : 1;
    }
    for (int i = 0; i < count; ++i) {
        const QString path = QString("%1%2.png").arg(args.at(first + 1)).arg(i, 2, 10, QChar('0'));
        if (!Write(Render(renderer, size, 360.0 * i / count), path)) {
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // No display is needed: the build may run without one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return Run(app.arguments());
}
