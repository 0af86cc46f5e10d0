// The file viewer over a fake text source: the layout of a result and of the
// welcome viewer, the pattern's hits listed with the best one selected, the find
// bar's options, keys and counter, the host of the panes' "search in file",
// the splitter's per cent and a stop during a load.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <memory>

#include "HeldLoad.h"
#include "ModalDriver.h"
#include "PreviewTestSetup.h"
#include "TestLanguagePack.h"
#include "preview/FileImageView.h"
#include "preview/FileSearchResults.h"
#include "preview/FileViewer.h"
#include "preview/TextViewer.h"

namespace {

// Counts the finds the find bar runs.
class CountingViewer : public CFileViewer {
public:
    using CFileViewer::CFileViewer;
    // SetUp builds a new viewer for each test, so the count starts at 0 and a test can compare it
    // with an absolute number.
    int finds = 0;

protected:
    void RunFind(bool message) override {
        // Counted before the base class runs, so a find that ends in a message box is counted like
        // one with hits.
        ++finds;
        CFileViewer::RunFind(message);
    }
};

class FileViewerTest : public ::testing::Test {
protected:
    // Gives each test a shown viewer over the fake source. The viewer is shown because isVisible()
    // is false for a child of a hidden window, whatever the child's own state.
    void SetUp() override {
        sxtest::UseTestLanguage();
        // Opening creates the file on disk. ShowFile returns false and warns for a path that is
        // not there, even though the text itself comes from the fake source.
        ASSERT_TRUE(existing.open());
        // The counter checks rest on this text: "cat" occurs twice in each of the first three
        // lines, so six times in all, and four times as a whole word. "pets" occurs once and "dog"
        // not at all.
        source = std::make_shared<sxtest::FakeTextSource>(
            "cat cat first\na cat and cats\nconcat the cat\nno pets here\n");
        viewer = std::make_unique<CountingViewer>(nullptr, nullptr, 68, false);
        viewer->SetTextSource(source);
        viewer->resize(700, 500);
        viewer->show();
    }

    // Varies the pattern alone. Two calls with the same pattern therefore name the same result,
    // which the viewer answers by moving to the next hit.
    bool Show(const QString& pattern) {
        return viewer->ShowFile(1, existing.fileName(), pattern, 2, false, 0, 0);
    }

    // Finds an option by its exact label, as the actions are reached through no accessor. A label
    // that matches nothing gives nullptr.
    QAction* Option(const QString& label) const {
        for (auto* action : viewer->findChildren<QAction*>()) {
            if (action->text() == label) {
                return action;
            }
        }
        return nullptr;
    }

    QLineEdit* FindEdit() const { return viewer->findChild<QLineEdit*>(); }
    // Recognises the counter by its text, either blank or holding a slash as in "1/6", and takes
    // the first label that fits. Another label in the viewer with such a text could be taken for
    // it.
    QLabel* Counter() const {
        for (auto* label : viewer->findChildren<QLabel*>()) {
            if (label->text().contains('/') || label->text().trimmed().isEmpty()) {
                return label;
            }
        }
        return nullptr;
    }
    CTextViewer* Text() const { return viewer->findChild<CTextViewer*>(); }
    CFileSearchResults* Hits() const { return viewer->findChild<CFileSearchResults*>(); }

    QTemporaryFile existing;
    std::shared_ptr<sxtest::FakeTextSource> source;
    std::unique_ptr<CountingViewer> viewer;
    // Declared last, so it exists before SetUp creates the viewer and is destroyed before the
    // viewer is. Its records show which boxes appeared; an empty list means none did.
    sxtest::ModalDriver boxes;
};

TEST_F(FileViewerTest, AResultShowsTheFindBarAndLowerTabsTheWelcomeViewerNeither) {
    EXPECT_EQ(viewer->objectName(), "CFileViewer");
    EXPECT_NE(Option("[\u0410]"), nullptr);
    EXPECT_NE(Option("[\u2261]"), nullptr);
    EXPECT_NE(Option("[.*]"), nullptr);
    auto* tabs = viewer->findChild<QTabWidget*>();
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "\U0001F50D " + sxtest::PackText(1309));
    EXPECT_EQ(tabs->tabText(1), "\U0001F4CA " + sxtest::PackText(1312));
    EXPECT_TRUE(FindEdit()->isVisible());

    CFileViewer welcome(nullptr, nullptr, 100, true);
    // Without this call the two isVisible() checks below would pass for any viewer, since nothing
    // in an unshown window is visible.
    welcome.show();
    EXPECT_TRUE(welcome.property("isWelcome").toBool());
    EXPECT_FALSE(welcome.findChild<QLineEdit*>()->isVisible());
    EXPECT_FALSE(welcome.findChild<QTabWidget*>()->isVisible());
}

TEST_F(FileViewerTest, ThePatternsHitsAreListedAndTheBestSelected) {
    ASSERT_TRUE(Show("cat"));
    ASSERT_EQ(Hits()->topLevelItemCount(), 1);
    EXPECT_EQ(Hits()->topLevelItem(0)->data(0, kGroupLabelRole).toString(), "cat");
    EXPECT_GT(Hits()->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(Text()->textCursor().selectedText(), "cat cat");  // two terms joined
    EXPECT_TRUE(viewer->property("isLoadFinish").toBool());

    // The same result again moves to the next hit instead of loading.
    const int at = Text()->textCursor().position();
    ASSERT_TRUE(Show("cat"));
    // Only a changed cursor position is required, so the check does not depend on which hit
    // follows the best one.
    EXPECT_NE(Text()->textCursor().position(), at);
    EXPECT_TRUE(boxes.Records().isEmpty());
}

// A local picture comes first in the lower tabs, current; a remote one (not on
// this disk) and a file that is no picture get none.
TEST_F(FileViewerTest, ALocalPictureIsTheFirstLowerTab) {
    QTemporaryDir folder;
    const QString picture = folder.filePath("boat.png");
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));
    QFile broken(folder.filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Only the start of a PNG is written: the name promises a picture, but there is no image to
    // load.
    broken.write("\x89PNG\r\n\x1a\n");
    // Closing flushes the bytes to disk before the viewer opens the file by name.
    broken.close();
    struct Case {
        QString file;
        uint library;
        bool pictureTab;
    } cases[] = {{picture, 0, true}, {picture, 4, false}, {broken.fileName(), 0, false}};
    // The same picture is shown with library 0 and library 4, so the tab's absence in the second
    // case comes from the library number and not from the file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " library " + std::to_string(c.library));
        // A new viewer for each case keeps a picture tab of one case from being counted in the
        // next.
        CFileViewer shown(nullptr, nullptr, 68, false);
        shown.SetTextSource(source);
        ASSERT_TRUE(shown.ShowFile(1, c.file, "cat", 2, false, c.library, 0));
        auto* tabs = shown.findChild<QTabWidget*>();
        // Two tabs are there for any result, and a picture adds a third in front of them.
        ASSERT_EQ(tabs->count(), c.pictureTab ? 3 : 2);
        // The cast gives null for another kind of widget, so this one line checks both that the
        // picture tab is first and that it is missing.
        EXPECT_EQ(dynamic_cast<CFileImageView*>(tabs->widget(0)) != nullptr, c.pictureTab);
        if (c.pictureTab) {
            EXPECT_EQ(tabs->currentIndex(), 0);
            EXPECT_EQ(tabs->tabText(0), "\u2728 " + sxtest::PackText(1337));
        }
    }
}

TEST_F(FileViewerTest, AnEmptyPatternMarksNothing) {
    ASSERT_TRUE(Show(QString()));
    EXPECT_EQ(Hits()->topLevelItemCount(), 0);
    EXPECT_TRUE(Text()->textCursor().selectedText().isEmpty());
}

// The load still takes place: the fake source supplies text for the missing path, the hits are
// listed, and the false result comes with a single box.
TEST_F(FileViewerTest, AFileGoneFromDiskIsMarkedThenWarnedAbout) {
    EXPECT_FALSE(viewer->ShowFile(1, existing.fileName() + ".gone", "cat", 2, false, 0, 0));
    ASSERT_EQ(boxes.Records().size(), 1);
    EXPECT_EQ(boxes.Records().at(0).textIds, (QStringList{"1049", "1252"}));
    EXPECT_EQ(Hits()->topLevelItemCount(), 1);
}

TEST_F(FileViewerTest, WholeWordsAndRegexExcludeEachOtherWithOneFind) {
    ASSERT_TRUE(Show(QString()));
    FindEdit()->setText("cat");
    QAction* whole = Option("[\u2261]");
    QAction* regex = Option("[.*]");
    regex->setChecked(true);
    // Switching an option on runs a find by itself, without Enter.
    ASSERT_EQ(viewer->finds, 1);
    whole->setChecked(true);
    // Two options change here, as regex is switched off by whole words, yet the count goes from 1
    // to 2 only. The option that is switched off must not run a find of its own.
    EXPECT_EQ(viewer->finds, 2);
    EXPECT_FALSE(regex->isChecked());
    regex->setChecked(true);
    EXPECT_EQ(viewer->finds, 3);
    EXPECT_FALSE(whole->isChecked());
    Option("[\u0410]")->setChecked(true);  // match case is independent
    EXPECT_EQ(viewer->finds, 4);
    EXPECT_TRUE(regex->isChecked());
}

TEST_F(FileViewerTest, EnterFindsOnceBlankTextFindsNothingAndCountsZero) {
    ASSERT_TRUE(Show(QString()));
    FindEdit()->setFocus();
    QTest::keyClicks(FindEdit(), "cat");
    QTest::keyClick(FindEdit(), Qt::Key_Return);
    // Typing three letters ran no find; the single one comes from Enter.
    ASSERT_EQ(viewer->finds, 1);
    EXPECT_EQ(Counter()->text(), "1/6");
    // Whole words: "cats" and "concat" are no hits.
    Option("[\u2261]")->setChecked(true);
    // Four remain of the six: two in the first line, one in the second and one in the third.
    EXPECT_EQ(Counter()->text(), "1/4");
    QTest::keyClick(FindEdit(), Qt::Key_Return);
    EXPECT_EQ(viewer->finds, 2);  // an option changes the find, Enter on it does not

    FindEdit()->setText("   ");
    QTest::keyClick(FindEdit(), Qt::Key_Return);
    // The spaces around the numbers belong to the expected text. The slash also lets Counter()
    // still find the label.
    EXPECT_EQ(Counter()->text(), " 0/0 ");
    EXPECT_TRUE(boxes.Records().isEmpty());

    FindEdit()->setText("dog");
    QTest::keyClick(FindEdit(), Qt::Key_Return);
    // A word without a hit raises a box, while the blank text before it raised none.
    ASSERT_EQ(boxes.Records().size(), 1);
    EXPECT_EQ(boxes.Records().at(0).textIds, (QStringList{"1100", "1172"}));
}

// The buttons' shortcuts click after a short animation: the counter is waited for.
TEST_F(FileViewerTest, NextAndPreviousKeysMoveBetweenHits) {
    ASSERT_TRUE(Show(QString()));
    FindEdit()->setText("cat");
    // setText() alone runs no find, so the slot is called directly. It leaves the counter at the
    // first of six hits, where the key steps below begin.
    viewer->onFindEditFinish();
    QApplication::setActiveWindow(viewer.get());  // so the focused text sees the keys first
    Text()->setFocus();
    // Looks the label up anew on each turn while events are served, and gives false if the text
    // has not come within the time limit.
    const auto counts = [this](const char* shown) {
        return sxtest::ServeUntil([&] { return Counter()->text() == shown; });
    };
    QTest::keyClick(Text(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(counts("2/6"));
    QTest::keySequence(Text(), QKeySequence(QKeySequence::FindNext));
    EXPECT_TRUE(counts("3/6"));
    // The keys are mixed on purpose: the arrows and the platform's find keys move the same
    // position, from 1 to 2 and 3, then back to 2 and 1.
    QTest::keyClick(Text(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_TRUE(counts("2/6"));
    QTest::keySequence(Text(), QKeySequence(QKeySequence::FindPrevious));
    EXPECT_TRUE(counts("1/6"));
}

TEST_F(FileViewerTest, PanesReachTheViewersFindBarAsTheirHost) {
    ASSERT_TRUE(Show(QString()));
    IFindHost* host = FindHostAbove(Text());
    // The cast is needed to compare like with like, because the viewer's IFindHost part may lie at
    // another address than the viewer itself.
    ASSERT_EQ(host, static_cast<IFindHost*>(viewer.get()));
    EXPECT_EQ(FindHostAbove(Hits()), host);
    host->FindInFile("pets");
    EXPECT_EQ(FindEdit()->text(), "pets");
    // FindInFile fills the find bar and runs the find itself, once, with no Enter from the caller.
    EXPECT_EQ(viewer->finds, 1);
    EXPECT_EQ(Text()->textCursor().selectedText(), "pets");
}

TEST_F(FileViewerTest, TheSplitterReportsTheUpperShareInPerCent) {
    viewer->resize(700, 503);  // 500 pixels for the parts beside the 3-pixel handle
    QApplication::processEvents();
    auto* splitter = viewer->findChild<QSplitter*>();
    QSignalSpy reported(viewer.get(), &CFileViewer::msgSplitterStretchFactorChanged);
    splitter->setSizes({150, 350});
    // setSizes() does not send splitterMoved, which Qt keeps for a moved handle, so the test sends
    // it.
    emit splitter->splitterMoved(150, 1);
    ASSERT_EQ(reported.size(), 1);
    // 150 of the 500 pixels shared by the two parts is 30 per cent; the handle's 3 pixels do not
    // count.
    EXPECT_EQ(reported.at(0).at(0).toInt(), 30);

    CFileViewer hidden(nullptr, nullptr, 68, false);
    QSignalSpy none(&hidden, &CFileViewer::msgSplitterStretchFactorChanged);
    auto* unsized = hidden.findChild<QSplitter*>();
    // Sizes that add up to zero have no share to report, so the signal must stay silent.
    unsized->setSizes({0, 0});
    emit unsized->splitterMoved(0, 1);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(FileViewerTest, AStopDuringTheLoadEndsItQuietly) {
    // Must come before ShowFile, which blocks until the load ends: the stop runs from a timer
    // inside that call.
    sxtest::WhileHeld(source, [&] { viewer->Stop(); });
    // The path is missing on disk, which without the stop gives false and a box. A stopped load
    // returns true and skips the warning.
    EXPECT_TRUE(viewer->ShowFile(1, existing.fileName() + ".gone", "cat", 2, false, 0, 0));
    EXPECT_TRUE(boxes.Records().isEmpty());
    EXPECT_EQ(Hits()->topLevelItemCount(), 0);
    EXPECT_FALSE(viewer->Zoom(1));
}

}  // namespace
