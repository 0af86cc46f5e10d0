// ocr_render_text: draws lines of text as black on white into a PNG, for the OCR
// tests. Usage: ocr_render_text <out.png> <turn: 0 or 180> <line>...
// Runs without a display (offscreen platform); a CJK font comes from fontconfig.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTransform>

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        return 2;
    }
    QFont font(QStringLiteral("WenQuanYi Zen Hei"));
    font.setPixelSize(36);
    const QFontMetrics metrics(font);
    const QStringList lines = args.mid(3);
    const int margin = 40;
    const int lineHeight = metrics.height() * 2;
    int width = 0;
    for (const QString& line : lines) {
        width = qMax(width, metrics.horizontalAdvance(line));
    }
    QImage image(width + 2 * margin, lineHeight * lines.size() + 2 * margin, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i) {
        painter.drawText(margin, margin + i * lineHeight + metrics.ascent(), lines[i]);
    }
    painter.end();
    if (args[2] == QLatin1String("180")) {
        image = image.transformed(QTransform().rotate(180));
    }
    return image.save(args[1], "PNG") ? 0 : 1;
}
