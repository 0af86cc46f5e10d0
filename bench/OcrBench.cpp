// The "ocr" benchmark; see OcrBench.h. Usage: serlix-bench ocr [threads...]
// (default 2 8). Prints {"image", "threads", "ms", "peak_rss_mb"} per image and
// thread count: ms is the median of 5 warm runs, peak_rss_mb the process's peak so far.
// Each image is read with the options record and the heap setting of the OCR helper.
#include "OcrBench.h"

#include "BenchOutput.h"
#include "OcrLiteApi.h"
#include "OcrModels.h"
#include "OcrOptions.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Draws two test images in memory, then builds one engine per requested thread count and times it
// on both. The images are encoded once and shared by all engines, so the runs differ in thread
// count and not in input. Heap setting and platform choice come before the Qt application, and the
// application before any font is used. An odd number of runs gives the median a true middle value.
constexpr int kRuns = 5;

// Returns the encoded PNG bytes, not pixels, so whatever decoding the engine does falls inside the
// timed call. Text beyond the image's edges is cut off without notice. If the named font is not
// installed, Qt substitutes another, and the figures are then not comparable with those of a
// machine that has it.
QByteArray RenderPng(const QStringList& lines, int width, int height, int pixelSize) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("WenQuanYi Zen Hei"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    const int step = metrics.height() * 3 / 2;
    for (int i = 0; i < lines.size(); ++i) {
        // drawText takes the baseline as y, so the ascent is added to put the top of the line at
        // the computed position.
        painter.drawText(100, 100 + i * step + metrics.ascent(), lines[i]);
    }
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// An A4 page at 150 dpi (1240 x 1754) with 40 lines of mixed Latin and Chinese text.
QByteArray RenderA4Page() {
    const QStringList samples = {
        QStringLiteral("Serlix indexes the documents of every mounted volume quickly."),
        QString::fromUtf8("全文搜索工具可以快速找到文件中的文字内容。"),
        QStringLiteral("The OCR helper reads scanned pages and images for the index."),
        QString::fromUtf8("图片和扫描文档的文字识别结果会写入索引数据库。"),
    };
    QStringList lines;
    for (int i = 0; i < 40; ++i) {
        // Cycles through the four samples, so each appears ten times on the page.
        lines << samples[i % samples.size()];
    }
    return RenderPng(lines, 1240, 1754, 24);
}

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

double MedianMs(OcrHandle engine, const QByteArray& png) {
    const auto* data = reinterpret_cast<const unsigned char*>(png.constData());
    const OcrDetectOptions options = OcrHelperOptions();
    roncDetect(engine, data, png.size(), &options);  // warm-up: lazy networks
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        roncDetect(engine, data, png.size(), &options);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    // With five sorted times this is index 2, so one slow outlier does not move the result.
    return times[times.size() / 2];
}

// Gives null when the embedded dictionary cannot be opened. The caller owns the engine and must
// release it with roncUnInit.
OcrHandle CreateEngine(int threads) {
    QFile dictionary(QStringLiteral(":/modelcpp/dict/chs.txt"));
    if (!dictionary.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    const QByteArray keys = dictionary.readAll();
    const OcrModelBlocks& m = EmbeddedOcrModels();
    return roncInit(m.det, m.det, 0, 230, m.cls, m.cls, 0, 150, m.rec, m.recOneThread, 0, 126,
                    keys.constData(), threads, -1);
}

}  // namespace

int RunOcrBench(int argc, char** argv) {
    SetOcrHeapThreshold();  // as the helper runs
    // Must be set before QGuiApplication is constructed, which picks its platform then; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    QGuiApplication app(appArgc, argv);
    std::vector<int> threadCounts;
    for (int i = 1; i < argc; ++i) {
        // atoi gives 0 for text that is no number, so "abc", "0" and "-3" all run with one thread.
        threadCounts.push_back(std::max(1, std::atoi(argv[i])));
    }
    if (threadCounts.empty()) {
        threadCounts = {2, 8};
    }
    const QByteArray oneLine = RenderPng({QStringLiteral("Hello World 2026 serlix")}, 800, 200, 36);
    const QByteArray page = RenderA4Page();
    for (const int threads : threadCounts) {
        OcrHandle engine = CreateEngine(threads);
        if (engine == nullptr) {
            std::fprintf(stderr, "serlix-bench ocr: the OCR engine could not be created\n");
            return 1;
        }
        const struct {
            const char* name;
            const QByteArray& png;
        } images[] = {{"one-line", oneLine}, {"a4-40-lines", page}};
        for (const auto& image : images) {
            const double ms = MedianMs(engine, image.png);
            std::fprintf(
                BenchOut(),
                "{\"image\": \"%s\", \"threads\": %d, \"ms\": %.1f, \"peak_rss_mb\": %.1f}\n",
                image.name, threads, ms, PeakRssMb());
            std::fflush(BenchOut());
        }
        // Released before the next engine is created, so two engines never exist together. The
        // reported peak still cannot fall: with 2 then 8 threads, the second figure includes the
        // high mark of the first.
        roncUnInit(engine);
    }
    return 0;
}
