// The light and dark style sheets: made from one template, so they hold the same
// rules with the same selectors in the same order and differ only in colours, the
// lite/dark indicator images and the dark scroll-bar background; every image they
// name exists; and Qt parses both without complaint while dressing every widget.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>

#include "Gallery.h"
#include "MessageCapture.h"
#include "PixelProbe.h"

namespace {

const char kLite[] = ":/Theme/Resources/Theme/MetroLite.qss";
const char kDark[] = ":/Theme/Resources/Theme/MetroDark.qss";

QString ReadSheet(const char* path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString WithoutComments(QString sheet) {
    return sheet.remove(
        QRegularExpression(R"(/\*.*?\*/)", QRegularExpression::DotMatchesEverythingOption));
}

QStringList Selectors(const QString& sheet) {
    QStringList selectors;
    QRegularExpressionMatchIterator it =
        QRegularExpression(R"(([^{}]+)\{[^{}]*\})").globalMatch(WithoutComments(sheet));
    while (it.hasNext()) {
        selectors << it.next().captured(1).simplified();
    }
    return selectors;
}

// The sheet with its colours and its variant's names blanked out.
QString Shape(const QString& sheet) {
    QString shape = WithoutComments(sheet);
    shape.remove("background:#1d1d1d;");
    shape.replace(QRegularExpression("#[0-9a-fA-F]{6}"), "#");
    shape.replace(QRegularExpression(R"(_(lite|dark)\.svg)"), "_X.svg");
    return shape.simplified();
}

// Dresses the gallery and its menu under the application's sheet.
void Dress() {
    CGallery gallery;
    gallery.grab();
    gallery.SampleMenu()->grab();
    QApplication::processEvents();
}

QStringList ParseComplaints(const sxtest::MessageCapture& capture) {
    return capture.Lines().filter("Could not parse");
}

TEST(StyleSheetTest, BothSheetsHoldTheSameRulesInTheSameOrder) {
    const QString lite = ReadSheet(kLite);
    const QString dark = ReadSheet(kDark);
    ASSERT_FALSE(lite.isEmpty());
    ASSERT_FALSE(dark.isEmpty());
    const QStringList selectors = Selectors(lite);
    EXPECT_GT(selectors.size(), 140);
    EXPECT_EQ(selectors, Selectors(dark));
    EXPECT_EQ(Shape(lite), Shape(dark));
    EXPECT_NE(lite, dark);
    EXPECT_FALSE(lite.contains("background:#1d1d1d;"));
    EXPECT_TRUE(dark.contains("background:#1d1d1d;"));
    EXPECT_FALSE(lite.contains("_dark.svg"));
    EXPECT_FALSE(dark.contains("_lite.svg"));
    EXPECT_FALSE(lite.contains('@')) << "a colour of the template was not filled";
}

TEST(StyleSheetTest, EveryImageTheSheetsNameExists) {
    for (const char* path : {kLite, kDark}) {
        QRegularExpressionMatchIterator it =
            QRegularExpression(R"(url\(([^)]+)\))").globalMatch(ReadSheet(path));
        int images = 0;
        while (it.hasNext()) {
            const QString image = it.next().captured(1);
            EXPECT_TRUE(QFile::exists(image)) << path << ": " << image.toStdString();
            ++images;
        }
        EXPECT_GT(images, 20) << path;
    }
}

// The colour most pixels of a tab have: its fill around the title.
QColor TabFill(QTabBar* bar, int index) {
    return sxtest::DominantColour(bar->grab().toImage(),
                                  bar->tabRect(index).adjusted(4, 2, -4, -2));
}

// How far the middle of a tab's close mark (where its strokes cross) stands out
// from the tab's fill in lightness.
int CloseMarkContrast(QTabBar* bar, int index) {
    const QImage image = bar->grab().toImage();
    const QPoint middle = bar->tabButton(index, QTabBar::RightSide)->geometry().center();
    const int fill = TabFill(bar, index).lightness();
    int contrast = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int lightness = image.pixelColor(middle + QPoint(dx, dy)).lightness();
            contrast = std::max(contrast, std::abs(lightness - fill));
        }
    }
    return contrast;
}

// The base style fills a triangular tab that is not selected with its tab
// widget's window colour, not with the tab rule's: the sheets must give it one,
// and a close mark that reads on it.
TEST(StyleSheetTest, TriangularTabsNotSelectedTakeTheTabColour) {
    const struct {
        const char* sheet;
        QColor tab;
    } kCases[] = {{kLite, QColor("#ffffff")}, {kDark, QColor("#1e1e1e")}};
    for (const auto& c : kCases) {
        qApp->setStyleSheet(ReadSheet(c.sheet));
        for (auto position : {QTabWidget::North, QTabWidget::South}) {
            QTabWidget tabs;
            tabs.setTabShape(QTabWidget::Triangular);
            tabs.setTabPosition(position);
            tabs.setTabsClosable(true);
            tabs.addTab(new QWidget, "selected");
            tabs.addTab(new QWidget, "not selected");
            tabs.resize(400, 200);
            tabs.show();
            EXPECT_EQ(TabFill(tabs.tabBar(), 1), c.tab) << c.sheet << " position " << position;
            EXPECT_EQ(TabFill(tabs.tabBar(), 0), QColor("#298ce1")) << c.sheet;
            EXPECT_GT(CloseMarkContrast(tabs.tabBar(), 1), 128) << c.sheet;
        }
    }
    qApp->setStyleSheet(QString());
}

TEST(StyleSheetTest, QtParsesBothSheetsWithoutComplaint) {
    {
        // The check itself: a broken sheet is reported.
        sxtest::MessageCapture capture;
        qApp->setStyleSheet("QWidget { color: ; }} QLabel {{");
        Dress();
        EXPECT_FALSE(ParseComplaints(capture).isEmpty());
    }
    for (const char* path : {kLite, kDark}) {
        sxtest::MessageCapture capture;
        qApp->setStyleSheet(ReadSheet(path));
        Dress();
        EXPECT_EQ(ParseComplaints(capture), QStringList()) << path;
    }
    qApp->setStyleSheet(QString());
}

}  // namespace
