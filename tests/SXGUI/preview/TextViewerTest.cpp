// The text viewer over a fake text source: loading in steps with positions that
// match the string, odd characters, hit search with its order and its signal, find
// with its cap and options, navigation with counters and the end box, find marks
// that leave the pattern's formats, scroll marks, links by Ctrl+click,
// right-to-left layout and Stop during a load.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryFile>
#include <QTest>
#include <QTextBlock>
#include <QThread>
#include <memory>

#include "ModalDriver.h"
#include "PreviewTestSetup.h"
#include "TestLanguagePack.h"
#include "UrlCapture.h"
#include "filetypes/Theme.h"
#include "preview/MarkedScrollBar.h"
#include "preview/TextViewer.h"

namespace {

using Hits = QList<CFileElementInfo::Hit>;

// Shows a text viewer without a parent or relay over a fake source. Show loads a text under the
// name of a real temporary file, after which tests search, navigate or click and compare the
// viewer's text, selection, formats and counters. Positions that the viewer reports refer to
// GetText, which may differ from the document on display.
class TextViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        sxtest::UseTestLanguage();
        viewer = std::make_unique<CTextViewer>(nullptr, nullptr);
        viewer->resize(600, 400);
        viewer->show();
    }

    // Shows text; the result of ShowFile for a file that exists.
    bool Show(const QString& text) {
        // Kept in the fixture as well as given to the viewer, so a test can change the text or the
        // container answers afterwards.
        source = std::make_shared<sxtest::FakeTextSource>(text);
        viewer->SetTextSource(source);
        return viewer->ShowFile(1, existing.fileName(), 0);
    }

    QString Selected() const { return viewer->textCursor().selectedText(); }

    QTextCharFormat FormatAt(int position) const {
        QTextCursor cursor(viewer->document());
        // A cursor reports the format of the character before it, so one is added to read the
        // character at position itself.
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }

    QTemporaryFile existing;
    std::shared_ptr<sxtest::FakeTextSource> source;
    std::unique_ptr<CTextViewer> viewer;

public:
    // Opening the file creates it and gives it a name; it then exists for as long as the fixture
    // does.
    TextViewerTest() { existing.open(); }
};

// Puts the line's index in place of %1: Lines(2, "r%1") gives "r0", "r1", each with a line break.
// That last break makes the document one block longer than count.
QString Lines(int count, const QString& line) {
    QString text;
    for (int i = 0; i < count; ++i) {
        text += line.arg(i) + QLatin1Char('\n');
    }
    return text;
}

TEST_F(TextViewerTest, BeforeAnyFileItShowsTheWelcomeLineOnly) {
    // GetText answers with the loaded file's text, not with what the document displays, so the
    // welcome line does not count.
    EXPECT_TRUE(viewer->GetText().isEmpty());
    EXPECT_TRUE(viewer->document()->toPlainText().contains(sxtest::PackText(1173)));
    EXPECT_EQ(viewer->lineNumberAreaWidth(), 0);
}

TEST_F(TextViewerTest, ShowFileAnswersWhetherTheFileOrItsArchiveExists) {
    EXPECT_TRUE(Show("text"));
    EXPECT_FALSE(viewer->ShowFile(1, existing.fileName() + ".gone", 0));
    source->inContainer = true;
    source->rootPath = existing.fileName();
    // The member's own path does not exist on disk, but the container's root path does, and that
    // is enough.
    EXPECT_TRUE(viewer->ShowFile(1, existing.fileName() + ".gone/member.txt", 0));
    // With an empty text the source answers false, yet ShowFile stays true because its answer is
    // about the file, not the text.
    source->text.clear();
    EXPECT_TRUE(viewer->ShowFile(1, existing.fileName(), 0));
    EXPECT_TRUE(viewer->GetText().isEmpty());
    EXPECT_EQ(viewer->lineNumberAreaWidth(), 0);
}

TEST_F(TextViewerTest, ALargeTextLoadsInStepsAndItsPositionsMatchTheDocument) {
    // "\r\n" folds to one break; a lone "\r" and U+2029 end blocks, U+2028 does not.
    const QString head = QString::fromUtf8("one\r\ntwo\rthree\u2029four\u2028five\n");
    const QString text = head + Lines(40000, "line %1 with some words to fill the step");
    int firstPages = 0;
    QObject::connect(viewer.get(), &CTextViewer::firstPageShown, [&] { ++firstPages; });
    ASSERT_TRUE(Show(text));
    QString folded = text;
    folded.replace("\r\n", "\n");
    EXPECT_EQ(viewer->GetText(), folded);
    // Although the text spans more than four load steps, the signal comes once per file.
    EXPECT_EQ(firstPages, 1);
    EXPECT_GT(folded.size(), 4 * kLoadStep);
    // The head gives four blocks, as U+2028 stays within "four…five"; then come the 40000 lines
    // and the empty block after the last break.
    EXPECT_EQ(viewer->document()->blockCount(), 4 + 40000 + 1);
    Hits hits;
    ASSERT_EQ(viewer->FindText(&hits, "line 39999 ", false, false, false), 1);
    viewer->NextHit(nullptr);
    EXPECT_EQ(Selected(), "line 39999 ");
    // Offsets count in the folded text, where "\r\n" is one character; counting in the original
    // would put this one too far.
    EXPECT_EQ(hits.at(0).start, folded.indexOf("line 39999 "));
    EXPECT_EQ(hits.at(0).line, viewer->textCursor().blockNumber());
}

TEST_F(TextViewerTest, ALoadedTextScrollsToItsLastPageAndNoFurther) {
    const QString text = Lines(40000, "line %1 with some words to fill the step");
    ASSERT_TRUE(Show(text));
    // A plain editor of the same size and text serves as the measure for the scroll range.
    // Centring on scroll would let the view run past the last page and make the two maxima differ.
    QPlainTextEdit plain;
    plain.resize(viewer->size());
    plain.show();
    plain.setPlainText(text);
    EXPECT_FALSE(viewer->centerOnScroll());
    EXPECT_GT(viewer->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(viewer->verticalScrollBar()->maximum(), plain.verticalScrollBar()->maximum());
}

TEST_F(TextViewerTest, LongLinesAreBrokenForDisplayWithPositionsMapped) {
    // Three full pieces of "a", then " needle end", then "next" make five blocks on display.
    // GetText must not contain the breaks added for display.
    const QString text = QString(3 * kDisplayLineLimit, QLatin1Char('a')) + " needle end\nnext";
    ASSERT_TRUE(Show(text));
    EXPECT_EQ(viewer->GetText(), text);
    EXPECT_EQ(viewer->document()->blockCount(), 3 + 2);
    Hits hits;
    ASSERT_EQ(viewer->FindText(&hits, "needle", false, false, false), 1);
    // The blank after the run takes one place, hence the 1. The hit's line counts display blocks
    // from zero, so it is 3, although the text itself has the word in its first line.
    EXPECT_EQ(hits.at(0).start, 3 * kDisplayLineLimit + 1);
    viewer->NextHit(nullptr);
    EXPECT_EQ(Selected(), "needle");
    EXPECT_EQ(hits.at(0).line, 3);
    viewer->SetCursorPosition(hits.at(0).start, 6);
    EXPECT_EQ(Selected(), "needle");
    // The cursor's position is mapped back from the document, where the added breaks count too, to
    // an offset in the text.
    EXPECT_EQ(viewer->GetCursorPosition(), hits.at(0).end);
}

TEST_F(TextViewerTest, NulAndLoneSurrogatesShowAsOneCharacterEach) {
    QString text = "a";
    text += QChar(0);
    text += "b";
    text += QChar(0xD800);
    text += "c";
    text += QChar(0xDC00);
    text += QString::fromUtf8("😀 find");
    ASSERT_TRUE(Show(text));
    EXPECT_EQ(viewer->GetText(), text);
    const QString shown = viewer->document()->toPlainText();
    EXPECT_EQ(shown.size(), text.size());
    // Each odd character is replaced by exactly one other, so no later position shifts: NUL is at
    // 1, the lone surrogates at 3 and 5, and the genuine pair fills 6 and 7 untouched.
    EXPECT_EQ(shown.at(1), QChar(0x2400));
    EXPECT_EQ(shown.at(3), QChar(QChar::ReplacementCharacter));
    EXPECT_EQ(shown.mid(6, 2), QString::fromUtf8("😀"));
    ASSERT_EQ(viewer->FindText(nullptr, "find", false, false, false), 1);
    viewer->NextHit(nullptr);
    EXPECT_EQ(Selected(), "find");
}

TEST_F(TextViewerTest, TheBestHitComesFirstInTheListAndIsTheFirstNextHit) {
    ASSERT_TRUE(Show("alpha\nsome alpha here\nbeta\nthen alpha beta together\nend alpha"));
    Hits hits;
    const int count = viewer->Search(&hits, "alpha beta", 0);
    ASSERT_EQ(count, 5);
    ASSERT_EQ(hits.size(), count);
    EXPECT_EQ(hits.at(0).weight, 2);
    EXPECT_EQ(viewer->GetText().mid(hits.at(0).start, hits.at(0).end - hits.at(0).start),
              "alpha beta");
    // Then the longer ranges, and among equals the earlier line.
    QList<int> lines;
    for (const auto& hit : hits) {
        lines << hit.line;
    }
    EXPECT_EQ(lines, QList<int>({3, 0, 1, 4, 2}));
    QLabel counter;
    viewer->NextHit(&counter);
    EXPECT_EQ(Selected(), "alpha beta");
    EXPECT_EQ(counter.text(), QString("%1/%2").arg(4).arg(count));
    EXPECT_TRUE(hits.at(0).snippet.contains("<b class=\"hit\">"));
}

TEST_F(TextViewerTest, SearchSaysOnceItsHitsAreMarkedAndNotAfterAStop) {
    ASSERT_TRUE(Show("alpha beta alpha"));
    QList<int> counts;
    bool markedWhenSaid = false;
    QObject::connect(viewer.get(), &CTextViewer::hitsMarked, [&](int count) {
        counts << count;
        // Read inside the slot, since the formats must already be in place when the signal is
        // raised. Offset 11 is the start of the second "alpha".
        markedWhenSaid = FormatAt(11).fontWeight() == QFont::Bold;
    });
    EXPECT_EQ(viewer->Search(nullptr, "alpha", 0), 2);
    EXPECT_TRUE(markedWhenSaid);
    EXPECT_EQ(viewer->Search(nullptr, "absent", 0), 0);
    viewer->FindText(nullptr, "beta", false, false, false);  // a find is no pattern search
    viewer->Stop();
    viewer->Search(nullptr, "alpha", 0);
    // The search without hits reports its 0, while the find and the search after Stop add nothing.
    EXPECT_EQ(counts, QList<int>({2, 0}));
}

TEST_F(TextViewerTest, SnippetsAndContextsEscapeTheDocumentsMarkup) {
    ASSERT_TRUE(Show("before <img src=\"/etc/passwd\"> & key after\nline two"));
    Hits hits;
    ASSERT_EQ(viewer->FindText(&hits, "key", false, false, false), 1);
    EXPECT_FALSE(hits.at(0).snippet.contains("<img"));
    // Snippet and context are markup themselves, so the document's own "<" and "&" must arrive
    // escaped; otherwise a file's text could load an image into the hit list.
    EXPECT_TRUE(hits.at(0).snippet.contains("&lt;img"));
    EXPECT_TRUE(hits.at(0).snippet.contains("&amp;"));
    EXPECT_FALSE(hits.at(0).context.contains("<img"));
    EXPECT_TRUE(hits.at(0).context.contains("<br/>line two"));
}

TEST_F(TextViewerTest, ContextIsTheLineForALongLineAndElevenLinesForAShortOne) {
    const QString longLine = QString(150, 'x') + " hit " + QString(50, 'y');
    ASSERT_TRUE(Show("first\n" + longLine + "\nlast\n" + Lines(20, "row %1") + "short hit\n" +
                     Lines(20, "tail %1")));
    Hits hits;
    ASSERT_EQ(viewer->FindText(&hits, "hit", true, false, false), 2);
    // The hit's line is 205 characters long and makes up the context by itself, with no
    // neighbours.
    EXPECT_FALSE(hits.at(0).context.contains("first"));
    EXPECT_FALSE(hits.at(0).context.contains("<br/>"));
    // Five lines before the hit, rows 15 to 19, the hit's line and five after it make eleven
    // lines, joined by ten breaks.
    EXPECT_EQ(hits.at(1).context.count("<br/>"), 10);
    EXPECT_TRUE(hits.at(1).context.startsWith("row 15"));
}

TEST_F(TextViewerTest, FindStopsAtAThousandAndHonoursItsOptions) {
    QString text;
    for (int i = 0; i < 1500; ++i) {
        text += "Word word words\n";
    }
    ASSERT_TRUE(Show(text));
    // The text holds 4500 matches without regard to case and 1500 for "Word" alone, so both finds
    // run into the cap.
    EXPECT_EQ(viewer->FindText(nullptr, "word", false, false, false), 1000);
    EXPECT_EQ(viewer->FindText(nullptr, "Word", false, true, false), 1000);
    ASSERT_TRUE(Show("Word word words sword"));
    // The three flags are whole word, match case and expression. Whole word drops "words" and
    // "sword", leaving two; matching case as well leaves one.
    EXPECT_EQ(viewer->FindText(nullptr, "word", false, false, false), 4);
    EXPECT_EQ(viewer->FindText(nullptr, "word", true, false, false), 2);
    EXPECT_EQ(viewer->FindText(nullptr, "word", true, true, false), 1);
    EXPECT_EQ(viewer->FindText(nullptr, "W.rd", false, true, true), 1);
    EXPECT_EQ(viewer->FindText(nullptr, "w.rd", false, false, true), 4);
}

TEST_F(TextViewerTest, BadPatternsAnswerAtOnce) {
    ASSERT_TRUE(Show("aaa bbb aaa"));
    // An expression that does not compile gives 0 instead of an error; in these tests 4 as the
    // last argument makes Search take the pattern as an expression.
    EXPECT_EQ(viewer->Search(nullptr, "(", 4), 0);
    EXPECT_EQ(viewer->FindText(nullptr, "([", false, false, true), 0);
    // An empty-matching expression ends, one record per position (and the end).
    Hits hits;
    // The text has 11 characters, so there are 12 places to match nothing, the end included. The
    // search must move on after an empty match, or it would never finish.
    EXPECT_EQ(viewer->Search(&hits, "x*", 4), 12);
    EXPECT_EQ(hits.at(1).start, 1);
    EXPECT_EQ(hits.at(1).end, 1);
    // Four empty matches before "bbb", "bbb" itself, and five empty ones from its end at 7 to the
    // end of the text at 11.
    EXPECT_EQ(viewer->FindText(nullptr, "b*", false, false, true), 10);
}

TEST_F(TextViewerTest, EveryCharacterMatchingMarksTheCapAndStops) {
    ASSERT_TRUE(Show(Lines(100000, "%1 dots")));
    QLabel counter;
    EXPECT_EQ(viewer->Search(nullptr, ".", 4), kSearchCap);
    EXPECT_EQ(viewer->FoundHits(), -1);
    EXPECT_TRUE(viewer->HitsCut());
    // Group 0 holds the pattern's marks, one for each hit up to the cap.
    EXPECT_EQ(viewer->MarkedScrollBar()->groupMarks.value(0).size(), kSearchCap);
    // Stepping back straight after the search brings up the end box, which blocks until something
    // answers it.
    sxtest::ModalDriver driver;
    viewer->PrevHit(&counter);
    // The plus sign tells the user that the total was cut at the cap.
    EXPECT_EQ(counter.text(), QString("1/%1+").arg(kSearchCap));
}

TEST_F(TextViewerTest, NavigationCountsAndShowsTheEndBoxAtEitherEnd) {
    ASSERT_TRUE(Show("x one x two x"));
    QLabel counter;
    sxtest::ModalDriver driver;
    // Without hits the counter is filled in, but no box appears.
    viewer->NextHit(&counter);
    EXPECT_EQ(counter.text(), "0/0");
    EXPECT_TRUE(driver.Records().isEmpty());
    ASSERT_EQ(viewer->Search(nullptr, "x", 4), 3);
    viewer->PrevHit(&counter);  // right after a regex search: the end box, first hit
    EXPECT_EQ(counter.text(), "1/3");
    ASSERT_EQ(driver.Records().size(), 1);
    EXPECT_EQ(driver.Records().at(0).textIds, QStringList({"1016", "1171"}));
    // From the first hit, two steps reach the third without a box; the step after that stays on
    // 3/3 and brings the second one.
    viewer->NextHit(&counter);
    viewer->NextHit(&counter);
    EXPECT_EQ(counter.text(), "3/3");
    EXPECT_EQ(driver.Records().size(), 1);
    viewer->NextHit(&counter);
    EXPECT_EQ(counter.text(), "3/3");
    EXPECT_EQ(driver.Records().size(), 2);
    // The last "x" is at 12 and the cursor stands behind it.
    EXPECT_EQ(viewer->GetCursorPosition(), 13);
}

TEST_F(TextViewerTest, ANewFindOrClearingItKeepsThePatternsFormats) {
    ASSERT_TRUE(Show("alpha beta alphabet gamma"));
    ASSERT_EQ(viewer->Search(nullptr, "alpha", 4), 2);
    const QColor primary = CTheme::Instance()->GetColor(ThemeColorRole::HitPrimary);
    const QColor secondary = CTheme::Instance()->GetColor(ThemeColorRole::HitSecondary);
    EXPECT_EQ(FormatAt(0).foreground().color(), primary);
    viewer->ClearFindMarks();  // no find yet: the pattern keeps its marks
    EXPECT_EQ(FormatAt(0).foreground().color(), primary);
    ASSERT_EQ(viewer->FindText(nullptr, "alp", false, false, false), 2);
    // Find marks lie over the pattern's, so the shared characters take the find's colour.
    EXPECT_EQ(FormatAt(0).foreground().color(), secondary);
    ASSERT_EQ(viewer->FindText(nullptr, "gamma", false, false, false), 1);
    // The new find removed the marks of the one before, and the pattern's colour had to come back
    // beneath them.
    EXPECT_EQ(FormatAt(0).foreground().color(), primary);
    EXPECT_EQ(FormatAt(20).foreground().color(), secondary);
    viewer->ClearFindMarks();
    // "gamma" belonged to the find alone, so it returns to plain text, while the second "alpha" at
    // 11 keeps its mark.
    EXPECT_EQ(FormatAt(20).fontWeight(), QFont::Normal);
    EXPECT_EQ(FormatAt(11).foreground().color(), primary);
    // Group 1 is the find's; clearing takes out its entry, not just its marks.
    EXPECT_FALSE(viewer->MarkedScrollBar()->groupMarks.contains(1));
}

TEST_F(TextViewerTest, ScrollMarksStandAtTheHitsLinesInThePaintedBar) {
    ASSERT_TRUE(Show(Lines(300, "row %1") + "target\n" + Lines(299, "row %1")));
    QScrollBar* bar = viewer->verticalScrollBar();
    QImage plain(bar->size(), QImage::Format_ARGB32);
    // Painted before the find, as the picture to compare with: the same bar, but without a mark.
    bar->render(&plain);
    ASSERT_EQ(viewer->FindText(nullptr, "target", false, false, false), 1);
    const CMarkedScrollBar* marked = viewer->MarkedScrollBar();
    EXPECT_EQ(marked->total, viewer->document()->blockCount());
    QImage image(bar->size(), QImage::Format_ARGB32);
    bar->render(&image);
    // 300 rows stand before "target", so its zero-based line is 300. One pixel below the mark's
    // top the colour must have changed; six pixels below it the bar must look as before, which
    // also limits the mark's height.
    const int top = marked->MarkTop(300, bar->height());
    EXPECT_NE(image.pixel(bar->width() / 2, top + 1), plain.pixel(bar->width() / 2, top + 1));
    EXPECT_EQ(image.pixel(bar->width() / 2, top + 6), plain.pixel(bar->width() / 2, top + 6));
}

TEST_F(TextViewerTest, CtrlClickOpensAWebLinkAndAPlainClickNothing) {
    ASSERT_TRUE(Show("see https://a.example/page here"));
    sxtest::UrlCapture urls;
    // The releases are sent without a press, which would move the cursor, so the position set
    // here, inside the address, stays in force. It is set again before each attempt, so none
    // depends on the one before.
    viewer->SetCursorPosition(10, 0);
    QTest::mouseRelease(viewer->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(urls.Urls().isEmpty());
    viewer->SetCursorPosition(10, 0);
    // Ctrl has to be the one modifier held; together with Shift it opens nothing.
    QTest::mouseRelease(viewer->viewport(), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier,
                        QPoint(5, 5));
    EXPECT_TRUE(urls.Urls().isEmpty());
    viewer->SetCursorPosition(10, 0);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                        Qt::ControlModifier);
    QCoreApplication::sendEvent(viewer->viewport(), &release);
    ASSERT_EQ(urls.Urls().size(), 1);
    EXPECT_EQ(urls.Urls().at(0), QUrl("https://a.example/page"));
}

TEST_F(TextViewerTest, RightToLeftLanguageAlignsLinesRight) {
    sxtest::UseTestLanguage(QString::fromUtf8("עברית"));
    CTextViewer rtl(nullptr, nullptr);
    // The language is switched back before the text is loaded, so the direction must have been
    // taken when the viewer was constructed.
    sxtest::UseTestLanguage();
    rtl.resize(400, 200);
    rtl.show();
    rtl.SetTextSource(std::make_shared<sxtest::FakeTextSource>("short\nline"));
    rtl.ShowFile(1, QString(), 0);
    const QTextBlock block = rtl.document()->firstBlock();
    const QTextLayout* layout = block.layout();
    ASSERT_GT(layout->lineCount(), 0);
    const QTextLine line = layout->lineAt(0);
    // A short line that starts in the right half of the view is aligned right.
    EXPECT_GT(line.naturalTextRect().left(), rtl.viewport()->width() / 2);
    EXPECT_EQ(layout->textOption().textDirection(), Qt::RightToLeft);
}

TEST_F(TextViewerTest, StopDuringALoadReturnsTrueShowsNothingAndIgnoresInput) {
    auto held = std::make_shared<sxtest::FakeTextSource>("the held text");
    // Must come before ShowFile, so that the load blocks inside the source until the other thread
    // releases it.
    held->Hold();
    viewer->SetTextSource(held);
    std::thread stopper([&] {
        // The removal thread's part: stop the viewer once its load is running.
        for (int i = 0; i < 6000 && !held->entered; ++i) {
            QThread::msleep(5);
        }
        // Stop comes before Release, so the load finds itself stopped when the text finally
        // arrives.
        viewer->Stop();
        held->Release();
    });
    // The file does not exist, which would normally give false; a load that was stopped answers
    // true instead.
    EXPECT_TRUE(viewer->ShowFile(1, existing.fileName() + ".gone", 0));
    // The thread uses locals by reference and a joinable thread may not be destroyed, so nothing
    // before this line may leave the test early; hence EXPECT and not ASSERT above.
    stopper.join();
    EXPECT_TRUE(viewer->GetText().isEmpty());
    EXPECT_EQ(viewer->Search(nullptr, "held", 4), 1);

    CTextViewer shown(nullptr, nullptr);
    shown.SetTextSource(std::make_shared<sxtest::FakeTextSource>("some text"));
    shown.ShowFile(1, QString(), 0);
    shown.Stop();
    // Ctrl+A would normally select the whole text; after Stop the key is ignored and the selection
    // stays empty.
    QTest::keyClick(&shown, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(shown.textCursor().selectedText().isEmpty());
}

TEST_F(TextViewerTest, AStyleChangeRepaintsTheCurrentLineWhereTheCursorStays) {
    ASSERT_TRUE(Show(Lines(5, "r%1")));
    CTheme* theme = CTheme::Instance();
    // The theme is shared by the whole process, so the one found here is put back at the end for
    // the tests that follow.
    const int before = theme->GetTheme();
    theme->SetTheme(ThemeLight);
    viewer->SetTheme(ThemeLight);
    const QColor light = theme->GetColor(ThemeColorRole::CurrentLineBackground);
    // The shared theme changes first, because the viewer is expected to repaint with the colours
    // then in force.
    theme->SetTheme(ThemeDark);
    viewer->SetTheme(ThemeDark);
    const QColor dark = theme->GetColor(ThemeColorRole::CurrentLineBackground);
    ASSERT_NE(light, dark);
    // The current line's background is the single extra selection. It must be renewed by the style
    // change itself, as the cursor does not move.
    ASSERT_EQ(viewer->extraSelections().size(), 1);
    EXPECT_EQ(viewer->extraSelections().at(0).format.background().color(), dark);
    theme->SetTheme(before);
}

TEST_F(TextViewerTest, ZoomAndLineNumbers) {
    // Without the last line break there are nine blocks, so numbers have one digit; the break
    // would add a tenth. The ten lines below need two digits and a wider area.
    ASSERT_TRUE(Show(Lines(9, "r%1").chopped(1)));
    viewer->SetShowLineNumbers(true);
    const int oneDigit = viewer->lineNumberAreaWidth();
    ASSERT_TRUE(Show(Lines(10, "r%1").chopped(1)));
    EXPECT_GT(viewer->lineNumberAreaWidth(), oneDigit);
    // The steps count from the application's font, not from the current size, so 0 restores that
    // font exactly.
    EXPECT_TRUE(viewer->Zoom(3));
    EXPECT_EQ(viewer->document()->defaultFont().pointSizeF(),
              QApplication::font().pointSizeF() + 3);
    EXPECT_TRUE(viewer->Zoom(0));
    EXPECT_EQ(viewer->document()->defaultFont(), QApplication::font());
    // Such a step would take the size below zero, so it is refused.
    EXPECT_FALSE(viewer->Zoom(-200));
}

}  // namespace
