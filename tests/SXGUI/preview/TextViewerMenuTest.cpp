// The text viewer's context menu and selection actions: the entries and their
// enabling on each right-click, copy line, the link entry through the link
// policy, the six selection searches through the process-wide relay, search in
// file through the hosting IFindHost, the shortcuts with and without a selection,
// translation through the window's relay, and the web submenu (engines in order,
// a search opening the engine's address, captured). A screenshot of the open
// menu with its web submenu goes to build/screenshots/preview/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <memory>

#include "PreviewTestSetup.h"
#include "Screenshot.h"
#include "TestEnvironment.h"
#include "TestLanguagePack.h"
#include "UrlCapture.h"
#include "front/MsgLoop.h"
#include "front/MsgLoopGlobal.h"
#include "preview/FindHost.h"
#include "preview/TextViewer.h"
#include "preview/TextViewerMenu.h"
#include "preview/WebSearchEngine.h"

namespace {

using sxtest::PackText;

// Text ids of the entries after the standard ones, in menu order.
const int kEntryIds[] = {1333, 1303, 1028, 1283, 1284, 1412, 1474, 1413, 1414, 1353, 1216};
// The entries a selection enables.
const int kSelectionIds[] = {1283, 1284, 1412, 1474, 1413, 1414, 1353, 1216};

// A file viewer as the text viewer sees it: the host of its find bar.
class FakeFindHost : public QWidget, public IFindHost {
public:
    // Records the word instead of searching, so a test can check both what arrived and how often.
    void FindInFile(const QString& word) override { words << word; }
    QStringList words;
};

// Puts a real text viewer inside a fake find host and gives it a relay of its own. Tests show a
// text, place the cursor or selection, build the menu and trigger its entries, then look at what
// reached the host, the relay, the process-wide relay or the URL capture.
class TextViewerMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        sxtest::UseTestLanguage();
        // A temporary file has no name until it is opened, and Show passes that name to the
        // viewer.
        existing.open();
        host.resize(600, 300);
        viewer = new CTextViewer(&host, &relay);
        viewer->setGeometry(0, 0, 600, 300);
        host.show();
        QApplication::setActiveWindow(&host);
        // Activation arrives through the event loop, so events are pumped until the window is
        // active; the keyboard shortcuts sent later depend on focus in an active window.
        ASSERT_TRUE(sxtest::WaitUntil([this] {
            QApplication::processEvents();
            return host.isActiveWindow();
        }));
    }

    void Show(const QString& text) {
        viewer->SetTextSource(std::make_shared<sxtest::FakeTextSource>(text));
        viewer->ShowFile(1, existing.fileName(), 0);
        // Starts from a cursor at the beginning with nothing selected, whatever an earlier call
        // left behind.
        viewer->SetCursorPosition(0, 0);
    }

    std::unique_ptr<QMenu> Menu() {
        // The caller owns the built menu, and it goes with the pointer. Enabling is settled when
        // the menu is built, so a test that changes the selection and wants to see other entries
        // enabled has to call this again.
        return std::unique_ptr<QMenu>(viewer->findChild<CTextViewerMenu*>()->Build(QPoint()));
    }

    QTemporaryFile existing;
    // Declared before host, so it is destroyed after host and the child viewer that was given its
    // address.
    CMsgLoop relay{nullptr, nullptr};
    FakeFindHost host;
    CTextViewer* viewer = nullptr;  // child of host
};

// Compares the whole text and returns the first match, or null if there is none; callers that use
// the result unchecked rely on the entry being there.
QAction* Entry(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

QAction* Entry(QMenu* menu, int id) {
    return Entry(menu, PackText(id));
}

// The texts of the entries from the first of ours on, separators left out.
QStringList OurEntries(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) {
        // Texts of the test pack start with "⟦", which marks where the standard entries end. From
        // the first such entry on, others are taken whatever they start with, so an unexpected
        // entry among ours shows up in the comparison.
        if (!action->isSeparator() && (!texts.isEmpty() || action->text().startsWith("⟦"))) {
            texts << action->text();
        }
    }
    return texts;
}

// Whether each selection entry of menu is enabled as expected; a trace per entry.
void ExpectSelectionEntries(QMenu* menu, bool enabled) {
    for (int id : kSelectionIds) {
        QAction* action = Entry(menu, id);
        // A failed ASSERT here leaves this helper, not the test that called it.
        ASSERT_NE(action, nullptr) << id;
        EXPECT_EQ(action->isEnabled(), enabled) << id;
    }
}

TEST_F(TextViewerMenuTest, EntriesFollowTheSelectionAtEveryRightClick) {
    Show("alpha beta\nsecond line\n");
    auto menu = Menu();
    QStringList expected;
    for (int id : kEntryIds) {
        expected << PackText(id);
    }
    EXPECT_EQ(OurEntries(menu.get()), expected);
    EXPECT_TRUE(Entry(menu.get(), 1303)->isEnabled());
    EXPECT_TRUE(Entry(menu.get(), 1028)->isEnabled());
    ExpectSelectionEntries(menu.get(), false);

    // The arguments are a start and a length: "beta" begins at 6 and is 4 long. Length 0, as
    // below, drops the selection again.
    viewer->SetCursorPosition(6, 4);
    ExpectSelectionEntries(Menu().get(), true);
    viewer->SetCursorPosition(6, 0);
    ExpectSelectionEntries(Menu().get(), false);
}

TEST_F(TextViewerMenuTest, ARightClickRunsTheMenuWithTheSelectionEntriesEnabled) {
    Show("alpha beta\nsecond line\n");
    viewer->SetCursorPosition(0, 5);
    QStringList enabled;
    bool shown = false;
    QTimer closer;
    // The menu runs its own event loop inside sendEvent, which does not return until the menu
    // closes. This timer therefore has to read the menu and close it from within that loop.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // No popup is open yet; the timer repeats every 10 ms, so a later tick tries again.
        if (!menu) {
            return;
        }
        for (QAction* action : menu->actions()) {
            if (action->isEnabled() && action->text().startsWith("⟦")) {
                enabled << action->text();
            }
        }
        shown = true;
        // Ends the menu's loop, which lets the sendEvent below return.
        menu->close();
    });
    closer.start(10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 10),
                            viewer->viewport()->mapToGlobal(QPoint(20, 10)));
    QApplication::sendEvent(viewer->viewport(), &event);
    closer.stop();
    // Fails if the event never led to a popup, in which case the list of enabled entries would be
    // empty for the wrong reason.
    ASSERT_TRUE(shown);
    QStringList expected;
    for (int id : kEntryIds) {
        expected << PackText(id);
    }
    EXPECT_EQ(enabled, expected);
    // The search for children is recursive, so a context menu left behind after closing would
    // raise the count above one.
    EXPECT_EQ(viewer->findChildren<QMenu*>().size(), 1) << "only the web submenu stays";
}

TEST_F(TextViewerMenuTest, CopyLineTheLinkEntryAndOpenFollowTheCursorsLineAndTheFile) {
    Show("see https://example.org/a?b=1&c=2 here\nfile://attachments/pic.png\nplain\n");
    sxtest::UrlCapture capture;
    // The address begins at offset 4, so 10 lies inside it.
    viewer->SetCursorPosition(10, 0);
    auto menu = Menu();
    // A single "&" in a menu text marks an accelerator, so the label has to double it, while the
    // opened address below keeps the single one.
    const QString label = PackText(1334) + " https://example.org/a?b=1&&c=2";
    QAction* link = Entry(menu.get(), label);
    ASSERT_NE(link, nullptr) << OurEntries(menu.get()).join(" | ").toStdString();
    link->trigger();
    ASSERT_EQ(capture.Urls().size(), 1);
    EXPECT_EQ(capture.Urls().at(0).toString(), "https://example.org/a?b=1&c=2");

    // The first line has 38 characters and a line break, so the second starts at 39 and 45 is six
    // characters into it.
    viewer->SetCursorPosition(45, 0);  // on the attachment address
    menu = Menu();
    // The link entry is left out altogether for a file address, not just disabled. The filter
    // matches part of a text, so it would find the entry with any address behind its label.
    EXPECT_EQ(OurEntries(menu.get()).filter(PackText(1334)).size(), 0);
    ASSERT_NE(Entry(menu.get(), 1333), nullptr);
    Entry(menu.get(), 1333)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "file://attachments/pic.png");
    // Still the one address from before: copying the line opened nothing.
    EXPECT_EQ(capture.Urls().size(), 1);

    Entry(menu.get(), 1303)->trigger();  // the shown file, with its default application
    ASSERT_EQ(capture.Urls().size(), 2);
    EXPECT_EQ(capture.Urls().at(1), QUrl::fromLocalFile(existing.fileName()));
}

TEST_F(TextViewerMenuTest, BeforeAnyFileThereIsNoLineAndNoFileToOpen) {
    auto menu = Menu();
    // The copy entry is missing without a line to copy, whereas the two file entries below are
    // present but disabled.
    EXPECT_EQ(Entry(menu.get(), 1333), nullptr);
    EXPECT_FALSE(Entry(menu.get(), 1303)->isEnabled());
    EXPECT_FALSE(Entry(menu.get(), 1028)->isEnabled());
}

TEST_F(TextViewerMenuTest, SelectionSearchesReachTheWindowsRelay) {
    Show("alpha /di\nsecond line\n");
    CMsgLoopGlobal* global = CMsgLoopGlobal::Instance();
    // Pairs an entry's id with the signal it must raise, held as a pointer to member so that one
    // loop can spy on each in turn.
    struct Case {
        int id;
        void (CMsgLoopGlobal::*signal)(const QString&);
    };
    const Case kCases[] = {
        {1284, &CMsgLoopGlobal::msgSearch},
        {1412, &CMsgLoopGlobal::msgSearchAppend},
        {1474, &CMsgLoopGlobal::msgSearchAppendExclude},
        {1413, &CMsgLoopGlobal::msgSearchNew},
        {1414, &CMsgLoopGlobal::msgSearchAppendNew},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        // A fresh spy for each case, so its two records are exactly the two triggers below.
        QSignalSpy spy(global, c.signal);
        viewer->SetCursorPosition(6, 3);  // "/di" goes as a text, whatever it looks like
        auto menu = Menu();
        Entry(menu.get(), c.id)->trigger();
        viewer->SetCursorPosition(0, 18);  // across the line end: a blank in its place
        // The menu built for the earlier selection is triggered again and sends the new one, so
        // the text is read on triggering, not on building. The 18 characters are "alpha /di", the
        // line break and "second l".
        Entry(menu.get(), c.id)->trigger();
        ASSERT_EQ(spy.size(), 2);
        EXPECT_EQ(spy.at(0).at(0).toString(), "/di");
        EXPECT_EQ(spy.at(1).at(0).toString(), "alpha /di second l");
    }
    // The five searches above must go to the global relay alone; the search in the file, next, is
    // the one that reaches the host.
    EXPECT_TRUE(host.words.isEmpty());
    viewer->SetCursorPosition(6, 3);
    Entry(Menu().get(), 1283)->trigger();
    EXPECT_EQ(host.words, QStringList({"/di"}));
}

TEST_F(TextViewerMenuTest, ShortcutsRunWithAndWithoutASelection) {
    // Blanks at a line's end and a form feed are there for the translation check further down,
    // where both come out changed.
    Show("one  \ntwo\fthree\n");
    QSignalSpy searches(CMsgLoopGlobal::Instance(), &CMsgLoopGlobal::msgSearch);
    QSignalSpy translations(&relay, &CMsgLoop::msgDoTranslate);
    viewer->setFocus();

    // "one", two blanks and the line break take six characters, so "two" starts at 6.
    viewer->SetCursorPosition(6, 3);
    QTest::keyClick(viewer, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(host.words, QStringList({"two"}));
    viewer->SetCursorPosition(0, 0);
    QTest::keyClick(viewer, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(host.words.size(), 1) << "nothing to search for";

    QTest::keyClick(viewer, Qt::Key_G, Qt::AltModifier);
    ASSERT_EQ(searches.size(), 1);
    // Unlike the search in the file, this shortcut sends an empty text when nothing is selected;
    // so does the translation shortcut below.
    EXPECT_EQ(searches.at(0).at(0).toString(), "");

    QTest::keyClick(viewer, Qt::Key_T, Qt::AltModifier);
    viewer->selectAll();
    QTest::keyClick(viewer, Qt::Key_T, Qt::AltModifier);
    ASSERT_EQ(translations.size(), 2);
    EXPECT_EQ(translations.at(0).at(0).toString(), "");
    // The blanks after "one" are gone, the form feed has become an empty line and the final line
    // break is dropped.
    EXPECT_EQ(translations.at(1).at(0).toString(), "one\ntwo\n\nthree");
    viewer->onTranslate();
    EXPECT_EQ(translations.size(), 3);
}

TEST_F(TextViewerMenuTest, SearchInFileWithoutAHostDoesNothing) {
    // With no parent there is no find host to be found, and with no relay nowhere to send a
    // translation; both calls must simply return.
    CTextViewer alone(nullptr, nullptr);
    alone.setPlainText("word");
    alone.selectAll();
    alone.findChild<CTextViewerMenu*>()->SearchInFile();
    alone.onTranslate();  // no relay: nothing to send to
    EXPECT_TRUE(host.words.isEmpty());
}

TEST_F(TextViewerMenuTest, TheWebSubmenuListsTheEnginesAndSearchesTheSelection) {
    Show("caf\u00e9 & more\n");
    auto menu = Menu();
    QMenu* web = Entry(menu.get(), 1353)->menu();
    ASSERT_NE(web, nullptr);
    QStringList names;
    for (QAction* action : web->actions()) {
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
        // Names come from the action's data, since its visible text may be altered, as happens
        // further down.
        names << action->data().toString();
    }
    EXPECT_EQ(names, CWebSearchEngine::Instance()->GetEngines().keys());

    sxtest::UrlCapture capture;
    // The names were gathered in the order of the actions, so an index in one list is valid in the
    // other.
    QAction* google = web->actions().at(names.indexOf("Google"));
    google->trigger();
    EXPECT_TRUE(capture.Urls().isEmpty()) << "no selection, no search";
    // Selects "café &", six characters. The "&" must reach the address as %26, or it would end the
    // query parameter early.
    viewer->SetCursorPosition(0, 6);
    google->setText("&Google");  // as a style that adds accelerators would
    google->trigger();
    ASSERT_EQ(capture.Urls().size(), 1);
    EXPECT_EQ(capture.Urls().at(0).toString(QUrl::FullyEncoded),
              "https://www.google.com/search?ie=UTF-8&q=caf%C3%A9%20%26");
    google->setText("Google");
}

// The English texts of the language file, so the screenshot reads as a user sees it.
void UseEnglishTexts(QMenu* menu) {
    QFile file(QStringLiteral(SX_SOURCE_DIR "/resources/Language/en.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QMap<QString, QString> texts;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const int equals = line.indexOf('=');
        // A line such as 1353=text is filed under the pack's text for 1353, which is what the menu
        // entry currently shows.
        texts.insert(PackText(line.left(equals).toInt()), QString::fromUtf8(line.mid(equals + 1)));
    }
    for (QAction* action : menu->actions()) {
        const QString text = action->text();
        // The id runs up to and including "⟧". What follows it, such as the address behind the
        // link entry's label, is kept when the id is replaced.
        const QString id = text.left(text.indexOf(QStringLiteral("⟧")) + 1);
        if (texts.contains(id)) {
            action->setText(texts.value(id) + text.mid(id.size()));
        }
    }
}

TEST_F(TextViewerMenuTest, ScreenshotOfTheMenuWithItsWebSubmenu) {
    Show("Serlix finds text in your files.\nSee https://example.org/serlix for more.\n");
    viewer->SetCursorPosition(45, 11);  // "example.org" in the link
    auto menu = Menu();
    UseEnglishTexts(menu.get());
    // Found by its English text, so this has to come after the texts are replaced.
    QAction* webEntry = Entry(menu.get(), "Search the Web");
    ASSERT_NE(webEntry, nullptr);
    UseEnglishTexts(webEntry->menu());
    // Returns at once instead of running a loop, so the test has to pump events until the menu is
    // visible.
    menu->popup(viewer->mapToGlobal(QPoint(40, 50)));
    ASSERT_TRUE(sxtest::WaitUntil([&] {
        QApplication::processEvents();
        return menu->isVisible();
    }));
    // Highlights the entry in the picture; the submenu itself is opened by hand below, at the
    // entry's top right corner.
    menu->setActiveAction(webEntry);
    QMenu* web = webEntry->menu();
    web->popup(menu->mapToGlobal(menu->actionGeometry(webEntry).topRight()));
    ASSERT_TRUE(sxtest::WaitUntil([&] {
        QApplication::processEvents();
        return web->isVisible();
    }));
    // One picture: the viewer with the menu and the submenu where they stand.
    const QPoint origin = host.mapToGlobal(QPoint(0, 0));
    // Menus are windows of their own with positions on the screen; taking off the host's origin
    // gives coordinates within the picture.
    const QRect menuRect(menu->pos() - origin, menu->size());
    const QRect webRect(web->pos() - origin, web->size());
    // Painting starts at the host's corner, (0, 0), so the united size covers everything as long
    // as the menus stand below and to the right of it.
    QPixmap picture(host.rect().united(menuRect).united(webRect).size());
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, host.grab());
    painter.drawPixmap(menuRect.topLeft(), menu->grab());
    painter.drawPixmap(webRect.topLeft(), web->grab());
    // Painting must be finished before the pixmap is handed to the label.
    painter.end();
    web->close();
    menu->close();
    // The picture goes into a label because SaveScreenshot is given a widget.
    QLabel shot;
    shot.setPixmap(picture);
    shot.resize(picture.size());
    EXPECT_FALSE(sxtest::SaveScreenshot(&shot, "preview", "context-menu").isNull());
}

}  // namespace
