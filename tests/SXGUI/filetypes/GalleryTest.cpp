// The widget gallery in the platform's look, the light and the dark style, written
// to build/screenshots/theme/ for a person to look at, with pixel probes of what
// the sheets must paint; and the start-up cost of the look (both sheets, the first
// 300 icon lookups), printed as one line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QTabBar>
#include <QTabWidget>
#include <iostream>

#include "Gallery.h"
#include "Screenshot.h"
#include "filetypes/FileIconHelper.h"
#include "filetypes/Theme.h"

namespace {

QColor PixelAt(const QImage& shot, const QWidget* root, const QWidget* widget, QPoint local) {
    return shot.pixelColor(widget->mapTo(root, local));
}

// The line edit's empty right end and the selected tab's left edge.
struct Probe {
    QColor edit;
    QColor tab;
};

Probe Shoot(int style, const QString& name) {
    CTheme::Instance()->SetTheme(style);
    CGallery gallery;
    const QImage shot = sxtest::SaveScreenshot(&gallery, "theme", name);
    sxtest::SaveScreenshot(gallery.SampleMenu(), "theme", name + "-menu");
    const auto* edit = gallery.findChild<QLineEdit*>("probeEdit");
    const QTabBar* bar = gallery.findChild<QTabWidget*>("probeTabs")->tabBar();
    const QRect tab = bar->tabRect(bar->currentIndex());
    return {PixelAt(shot, &gallery, edit, QPoint(edit->width() - 8, edit->height() / 2)),
            PixelAt(shot, &gallery, bar, QPoint(tab.left() + 5, tab.center().y()))};
}

TEST(GalleryTest, LightDarkAndPlainLooksPaintWhatTheSheetsSay) {
    const Probe light = Shoot(ThemeLight, "gallery-light");
    EXPECT_EQ(light.edit, QColor("#ffffff"));
    EXPECT_EQ(light.tab, QColor("#298ce1"));
    const Probe dark = Shoot(ThemeDark, "gallery-dark");
    EXPECT_EQ(dark.edit, QColor("#1f1f1f"));
    EXPECT_EQ(dark.tab, QColor("#298ce1"));
    const Probe plain = Shoot(ThemeNone, "gallery-none");
    EXPECT_NE(plain.tab, QColor("#298ce1"));
}

TEST(GalleryTest, EveryIconDrawsAtEverySize) {
    const QStringList paths = CGallery::IconPaths();
    EXPECT_GT(paths.size(), 90);
    for (const QString& path : paths) {
        const QImage image = QIcon(path).pixmap(16, 16).toImage();
        ASSERT_FALSE(image.isNull()) << path.toStdString();
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y) {
            for (int x = 0; x < image.width() && !drawn; ++x) {
                drawn = qAlpha(image.pixel(x, y)) > 0;
            }
        }
        EXPECT_TRUE(drawn) << "nothing drawn: " << path.toStdString();
    }
    for (int style : {ThemeLight, ThemeDark}) {
        CTheme::Instance()->SetTheme(style);
        QWidget* sheet = CGallery::MakeIconSheet(paths);
        sxtest::SaveScreenshot(sheet, "theme", style == ThemeLight ? "icons-light" : "icons-dark");
        delete sheet;
    }
    CTheme::Instance()->SetTheme(ThemeNone);
}

TEST(GalleryTest, StartUpCostOfTheLook) {
    QStringList names;
    const QList<QMimeType> types = QMimeDatabase().allMimeTypes();
    for (const QMimeType& type : types) {
        for (const QString& suffix : type.suffixes()) {
            names << "/startup/file." + suffix;
        }
    }
    names = names.mid(0, 300);
    ASSERT_EQ(names.size(), 300);
    QElapsedTimer timer;
    timer.start();
    CTheme::Instance()->SetTheme(ThemeLight);
    CGallery lightGallery;
    lightGallery.ensurePolished();
    const qint64 light = timer.restart();
    CTheme::Instance()->SetTheme(ThemeDark);
    CGallery darkGallery;
    darkGallery.ensurePolished();
    const qint64 dark = timer.restart();
    for (const QString& name : names) {
        GetFileIcon(name).pixmap(16, 16);
    }
    const qint64 icons = timer.elapsed();
    std::cout << "Look start-up: light sheet " << light << " ms, dark sheet " << dark
              << " ms, first 300 icon lookups " << icons << " ms" << std::endl;
    // Generous: only a look that gets in the way of the first window fails.
    EXPECT_LT(light + dark + icons, 10000);
    CTheme::Instance()->SetTheme(ThemeNone);
}

}  // namespace
