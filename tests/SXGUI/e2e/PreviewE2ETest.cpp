// The preview as a new user meets it: the real sxgui on an Xvfb display over a
// folder of texts, a PNG and a zip holding a picture. A typed search, the first
// result opened in a preview tab (titled with the file name, the hits bold and
// listed below, the best hit, where both words meet, selected), a find from the
// find bar, the word-density tab; a search by name that lists both pictures, each
// opened with the picture as the first lower tab; then the texts again in the dark
// theme after a restart. Each step's screen goes to build/screenshots/preview/ for
// a person to look at; the program must get through every step and quit by itself
// with 0.
//
// The keyboard and the mouse are the user's hands. The preview's place in the
// window does not depend on the window's saved state (the result list's does:
// the filter panel may open above it), so the preview is clicked: its text, then
// Shift+Tab twice (back through the search-type box) reaches the result list,
// which opens its current row; the find edit and the lower tabs are clicked, and
// the rows of the picture search while the panel is still closed.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include "GuiE2ETest.h"
#include "TestEnvironment.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

namespace {

constexpr char kPattern[] = "harbour lantern";
constexpr char kWord[] = "harbour";
constexpr char kFind[] = "ferry";
constexpr int kHarbourFiles = 3;
// The preview's text, the find edit and the word-density tab, in the window of
// 1120 by 800 pixels.
constexpr int kPreviewTextX = 806;
constexpr int kPreviewTextY = 345;
constexpr int kFindEditX = 622;
constexpr int kFindEditY = 538;
constexpr int kDensityTabX = 654;
constexpr int kDensityTabY = 761;
// The result list's first row and the rows' height, while the filter panel is closed.
constexpr int kFirstRowX = 81;
constexpr int kFirstRowY = 129;
constexpr int kRowHeight = 23;

QByteArray LongText() {
    QByteArray text = "Notes from the harbour\n\n";
    for (int line = 1; line <= 60; ++line) {
        text += "Line " + QByteArray::number(line) + ": the harbour ferry waits";
        text += line == 42 ? " under the harbour lantern light\n" : " for the tide\n";
    }
    return text;
}

QByteArray Png(const QColor& color) {
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.fillRect(40, 30, 240, 140, color);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

class PreviewE2ETest : public sxtest::GuiE2ETest {
protected:
    PreviewE2ETest() : GuiE2ETest(QStringLiteral("preview")) {}

    void WriteFixture() {
        // The zip's picture is made outside the indexed folder: only the zip holds it.
        const QString loose = sxtest::MakeTempDir("loose") + "/boat-picture.png";
        ASSERT_TRUE(sxtest::WriteFile(loose, Png(QColor(225, 120, 40))));
        ASSERT_NO_FATAL_FAILURE(
            WriteDocuments({{"harbour-log.txt", LongText()},
                            {"letter.txt", "a letter about the harbour master and a lantern"},
                            {"trip.txt", "boats in the harbour at dawn"},
                            {"recipe.txt", "bread flour water salt"},
                            {"lighthouse-picture.png", Png(QColor(41, 140, 225))}},
                           {".png", ".zip"}));
        QProcess zip;
        zip.start("zip", {"-q", "-j", m_tree + "/pictures.zip", loose});
        ASSERT_TRUE(zip.waitForFinished(sxtest::kE2EStepMs));
        ASSERT_EQ(zip.exitCode(), 0);
    }

    void StartAndLoad(const QString& shot) {
        ASSERT_NO_FATAL_FAILURE(StartGui());
        ASSERT_TRUE(m_hands.FindWindow(m_gui->processId(), sxtest::kE2EStepMs));
        ASSERT_TRUE(WaitForIndex(kWord, kHarbourFiles)) << DataRootLog().toStdString();
        ASSERT_TRUE(AnswerStartBoxes()) << DataRootLog().toStdString();
        Step(shot);
    }

    // Searches pattern from the search box; the number of files found.
    int Search(const QString& pattern) {
        const int before = SearchEndCounts().size();
        if (!m_hands.Focus() || !m_hands.Keys({"ctrl+f", "ctrl+a"}) || !m_hands.Type(pattern) ||
            !m_hands.Keys({"Return"})) {
            return -1;
        }
        return NextSearchCount(before);
    }

    // Searches the pattern and opens the first result with the keyboard.
    void SearchAndOpen(const QString& shot) {
        ASSERT_EQ(Search(kPattern), 2) << DataRootLog().right(4000).toStdString();
        ASSERT_TRUE(m_hands.Click(kPreviewTextX, kPreviewTextY));
        ASSERT_TRUE(m_hands.Keys({"shift+Tab", "shift+Tab"}));
        Step(shot);
    }

    // Finds a word from the find bar, then opens the word-density tab.
    void FindAndDensity(const QString& findShot, const QString& densityShot) {
        ASSERT_TRUE(m_hands.Click(kFindEditX, kFindEditY));
        ASSERT_TRUE(m_hands.Type(kFind));
        ASSERT_TRUE(m_hands.Keys({"Return"}));
        Step(findShot);
        ASSERT_TRUE(m_hands.Click(kDensityTabX, kDensityTabY));
        Step(densityShot);
    }
};

TEST_F(PreviewE2ETest, AResultOpensInATabWithItsHitsFindWordDensityAndPictures) {
    SX_E2E_ON_DISPLAY();
    ASSERT_NO_FATAL_FAILURE(WriteFixture());
    ASSERT_NO_FATAL_FAILURE(StartAndLoad("01-loaded"));
    ASSERT_NO_FATAL_FAILURE(SearchAndOpen("02-result-opened"));
    ASSERT_NO_FATAL_FAILURE(FindAndDensity("03-find", "04-word-density"));
    EXPECT_GT(Search("picture"), 0);
    Step("05-picture-search");
    // The rows: the zip, its picture below it, the loose picture.
    ASSERT_TRUE(m_hands.Click(kFirstRowX, kFirstRowY + kRowHeight));
    Step("06-archive-picture-opened");
    ASSERT_TRUE(m_hands.Click(kFirstRowX, kFirstRowY + 2 * kRowHeight));
    Step("07-picture-opened");
    ASSERT_TRUE(QuitCleanly()) << DataRootLog().right(4000).toStdString();

    InitSettings();
    ASSERT_TRUE(SetSettingValue(kSettingUiTheme, "2"));
    ReleaseSettings();
    ASSERT_NO_FATAL_FAILURE(StartAndLoad("08-dark-loaded"));
    ASSERT_NO_FATAL_FAILURE(SearchAndOpen("09-dark-result-opened"));
    ASSERT_NO_FATAL_FAILURE(FindAndDensity("10-dark-find", "11-dark-word-density"));
    EXPECT_TRUE(QuitCleanly()) << DataRootLog().right(4000).toStdString();
}

}  // namespace
