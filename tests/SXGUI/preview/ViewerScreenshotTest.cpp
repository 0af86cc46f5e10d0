// Screenshots of the text viewer beside its hit list on a real text (this
// project's README): pattern hits, find hits, their scroll-bar marks and line
// numbers, in the light and the dark style, written to build/screenshots/preview/.
#include <gtest/gtest.h>

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>
#include <memory>

#include "ModalDriver.h"
#include "PreviewTestSetup.h"
#include "Screenshot.h"
#include "filetypes/Theme.h"
#include "preview/FileSearchResults.h"
#include "preview/MarkedScrollBar.h"
#include "preview/TextViewer.h"

namespace {

QString ReadReadme() {
    QFile file(QStringLiteral(SX_SOURCE_DIR "/README.md"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Shows the README with hits of "search" and finds of "index" in style; the image.
QImage Shoot(int style, const QString& name) {
    CTheme::Instance()->SetTheme(style);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* splitter = new QSplitter(Qt::Vertical, &window);
    auto* viewer = new CTextViewer(splitter, nullptr);
    auto* pane = new CFileSearchResults(splitter);
    auto* counter = new QLabel(&window);
    layout->addWidget(splitter);
    layout->addWidget(counter);
    window.resize(900, 700);
    splitter->setSizes({500, 200});
    window.show();
    viewer->SetTheme(style);
    viewer->SetTextSource(std::make_shared<sxtest::FakeTextSource>(ReadReadme()));
    viewer->SetShowLineNumbers(true);
    viewer->ShowFile(1, QString(), 0);
    QList<CFileElementInfo::Hit> hits;
    viewer->Search(&hits, QStringLiteral("search"), 0);
    pane->AddHits(QStringLiteral("search"), true, &hits);
    QList<CFileElementInfo::Hit> finds;
    viewer->FindText(&finds, QStringLiteral("index"), true, false, false);
    pane->AddHits(QStringLiteral("index"), true, &finds);
    sxtest::ModalDriver driver;
    viewer->NextHit(counter);
    viewer->NextHit(counter);
    return sxtest::SaveScreenshot(&window, QStringLiteral("preview"), name);
}

TEST(ViewerScreenshot, LightAndDark) {
    sxtest::UseTestLanguage();
    ASSERT_FALSE(ReadReadme().isEmpty());
    const QImage light = Shoot(ThemeLight, QStringLiteral("viewer-light"));
    const QImage dark = Shoot(ThemeDark, QStringLiteral("viewer-dark"));
    CTheme::Instance()->SetTheme(ThemeNone);
    EXPECT_FALSE(light.isNull());
    EXPECT_FALSE(dark.isNull());
    EXPECT_NE(light, dark);
}

}  // namespace
