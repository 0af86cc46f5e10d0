// Screenshots of the word-density pane (on this project's README) and of the
// attribute pane (on the README file), in the light and the dark style, written
// to build/screenshots/preview/.
#include <gtest/gtest.h>

#include <QFile>

#include "PreviewTestSetup.h"
#include "Screenshot.h"
#include "filetypes/Theme.h"
#include "preview/FileAttribute.h"
#include "preview/FileWordDensity.h"

namespace {

const QString kReadme = QStringLiteral(SX_SOURCE_DIR "/README.md");

QString ReadReadme() {
    QFile file(kReadme);
    // A file that cannot be opened gives an empty text, which the test rejects before it takes any
    // picture.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QImage ShootWordDensity(const QString& name) {
    CFileWordDensity pane;
    // A fixed locale keeps the choice of words independent of the machine's settings.
    pane.SetLocaleName(QStringLiteral("en_US"));
    pane.resize(420, 640);
    pane.show();
    pane.onLoad(ReadReadme());
    // Phrase groups start collapsed, so the first one is opened to be seen in the picture. The
    // check covers a pane that has only the word group.
    if (pane.topLevelItemCount() > 1) {
        pane.topLevelItem(1)->setExpanded(true);
    }
    return sxtest::SaveScreenshot(&pane, QStringLiteral("preview"), name);
}

QImage ShootAttributes(const QString& name) {
    CFileAttribute pane;
    pane.resize(560, 180);
    pane.show();
    pane.onLoad(kReadme);
    return sxtest::SaveScreenshot(&pane, QStringLiteral("preview"), name);
}

TEST(PanesScreenshot, LightAndDark) {
    sxtest::UseTestLanguage();
    ASSERT_FALSE(ReadReadme().isEmpty());
    QList<QImage> images;
    for (int style : {ThemeLight, ThemeDark}) {
        // Set before the panes are built, so that each is created under the style it is pictured
        // in.
        CTheme::Instance()->SetTheme(style);
        const QString suffix =
            style == ThemeDark ? QStringLiteral("-dark") : QStringLiteral("-light");
        images << ShootWordDensity(QStringLiteral("word-density") + suffix)
               << ShootAttributes(QStringLiteral("attributes") + suffix);
    }
    // The theme object is shared by the whole process, so later tests would otherwise run in the
    // dark style.
    CTheme::Instance()->SetTheme(ThemeNone);
    for (const QImage& image : images) {
        EXPECT_FALSE(image.isNull());
    }
    // The list holds two light pictures, then two dark ones, so index 0 pairs with 2 and 1 with 3.
    // Equal pictures would mean that the style had no effect.
    EXPECT_NE(images.at(0), images.at(2));
    EXPECT_NE(images.at(1), images.at(3));
}

}  // namespace
