// "preview-image": makes four pictures in <folder>/pictures (kept for later runs):
// JPEGs of 6,000 x 4,000 and 12,000 x 9,000 pixels (a gradient with fine texture,
// quality 90), a 48 KB PNG whose header claims 20,000 x 20,000 pixels (a bomb: 1.2
// GB once decoded) and a PNG of 2,000 x 1,500 cut in half. For each, a new image
// view (offscreen, 900 x 700) loads the picture as the image tab does and paints
// once. Prints per picture
//   {"case","shown","tab_ms","rss_growth_mb","longest_stall_ms"}
// tab_ms: from the load's start to the picture painted (or the refusal);
// rss_growth_mb: the high-water mark of resident memory meanwhile, above what it
// was before; longest_stall_ms: the largest gap of a 16 ms timer on the
// user-interface thread meanwhile.
// Goals: the bomb refused in <= 200 ms and <= 64 MB; every case <= 256 MB;
// 6,000 x 4,000 shown in <= 5,000 ms, 12,000 x 9,000 in <= 2,000 ms; stall <= 100 ms.
// Usage: preview-image [folder] (<program folder>/bench-data/preview-image by default).
// Main thread.
#include "PreviewImageBench.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <cstdio>
#include <functional>

#include "BenchFolder.h"
#include "BenchOutput.h"
#include "BenchWindow.h"
#include "ImageFixtures.h"
#include "StallWatch.h"
#include "preview/FileImageView.h"
#include "settings/SettingAccess.h"

namespace {

// A picture file of the bench and how it is made.
struct BenchPicture {
    const char* name;
    std::function<QByteArray()> make;
};

// A colour gradient with a fine texture, so the JPEG holds detail as a photo does.
bool WriteTexturedJpeg(const QString& path, int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull()) {
        return false;
    }
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int texture = ((x * 7919) ^ (y * 104729)) & 31;
            row[3 * x] = uchar(x * 200 / width + texture);
            row[3 * x + 1] = uchar(y * 200 / height + texture);
            row[3 * x + 2] = uchar(128 + texture * 2);
        }
    }
    return image.save(path, "JPEG", 90);
}

QByteArray EncodedPng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes the pictures that are not there yet; their paths by case name.
bool MakePictures(const QString& folder, QList<QPair<QString, QString>>& cases) {
    struct Jpeg {
        const char* name;
        int width;
        int height;
    };
    for (const Jpeg& jpeg :
         {Jpeg{"jpeg-6000x4000", 6000, 4000}, Jpeg{"jpeg-12000x9000", 12000, 9000}}) {
        const QString path = folder + "/" + jpeg.name + ".jpg";
        if (!QFileInfo::exists(path) && !WriteTexturedJpeg(path, jpeg.width, jpeg.height)) {
            return false;
        }
        cases << qMakePair(QString(jpeg.name), path);
    }
    QImage small(2000, 1500, QImage::Format_RGB32);
    small.fill(QColor(90, 140, 60));
    const QByteArray png = EncodedPng(small);
    const QPair<const char*, QByteArray> made[] = {
        {"png-bomb-20000x20000", sxtest::BlackPng(20000, 20000).left(48 * 1024)},
        {"png-truncated", png.left(png.size() / 2)}};
    for (const auto& picture : made) {
        const QString path = folder + "/" + picture.first + ".png";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(picture.second) != picture.second.size()) {
            return false;
        }
        cases << qMakePair(QString(picture.first), path);
    }
    return true;
}

void MeasureOne(const QString& name, const QString& path) {
    QWidget window;
    window.resize(900, 700);
    auto* view = new CFileImageView(&window);
    view->resize(900, 700);
    window.show();
    QApplication::processEvents();
    const double rssBefore = ResidentMb();
    ResetPeakResident();
    CStallWatch stalls;
    QElapsedTimer clock;
    stalls.Start();
    clock.start();
    const bool shown = view->LoadImage(path);
    if (shown) {
        view->repaint();
    }
    const double tabMs = clock.nsecsElapsed() / 1e6;
    std::fprintf(BenchOut(),
                 "{\"case\": \"%s\", \"shown\": %s, \"tab_ms\": %.0f, \"rss_growth_mb\": %.0f, "
                 "\"longest_stall_ms\": %.0f}\n",
                 name.toUtf8().constData(), shown ? "true" : "false", tabMs,
                 qMax(0.0, PeakResidentMb() - rssBefore), stalls.LongestGapMs());
    std::fflush(BenchOut());
}

}  // namespace

int RunPreviewImageBench(int argc, char** argv) {
    const QString folder = BenchFolder(argc, argv, "preview-image");
    const QString pictures = folder + "/pictures";
    if (!UseBenchDataRoot(folder) || !QDir().mkpath(pictures)) {
        std::fprintf(stderr, "serlix-bench preview-image: cannot use %s\n",
                     folder.toUtf8().constData());
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int appArgc = 1;
    QApplication app(appArgc, argv);
    InitSettings();
    QList<QPair<QString, QString>> cases;
    if (!MakePictures(pictures, cases)) {
        std::fprintf(stderr, "serlix-bench preview-image: cannot write the pictures\n");
        return 1;
    }
    for (const auto& c : cases) {
        MeasureOne(c.first, c.second);
    }
    return 0;
}
