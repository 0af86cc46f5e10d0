// The word-density pane: words or keywords chosen by locale, the caps and the
// once-counted rule, a stop during a load, and its menu (copy, search in file
// through the hosting viewer, search all files in this process).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include "PreviewTestSetup.h"
#include "TestLanguagePack.h"
#include "UrlCapture.h"
#include "front/MsgLoopGlobal.h"
#include "preview/FileWordDensity.h"
#include "preview/FindHost.h"
#include "preview/WebSearchEngine.h"

namespace {

// A file viewer as the pane sees it: a widget that takes "search in file" words.
class FakeFindHost : public QWidget, public IFindHost {
public:
    // Keeps the words in order of arrival, so a test sees both what was asked for and how often.
    void FindInFile(const QString& word) override { words << word; }
    QStringList words;
};

// One sentence of six different words three times, then a word of its own. Phrases of two to six
// words thus repeat, while "Lonely" is counted once.
const QString kEnglish = QStringLiteral(
    "Crimson foxes leap fences swiftly northward. Crimson foxes leap fences swiftly northward. "
    "Crimson foxes leap fences swiftly northward. Lonely.");
// Words of several ideographs each: the segmenter's keywords are not its single
// characters, which word counting gives.
const QString kChinese = QStringLiteral(
    "中华人民共和国是一个国家。中华人民共和国的首都是北京。北京大学在北京。"
    "计算机科学是一门学科。计算机科学研究计算机。");

QStringList Column0(const QTreeWidgetItem* group) {
    QStringList texts;
    for (int i = 0; i < group->childCount(); ++i) {
        texts << group->child(i)->text(0);
    }
    return texts;
}

// Drops the counts and keeps the order, to compare with the first column of a pane.
QStringList Entries(const FrequencyList& list) {
    QStringList texts;
    for (const auto& entry : list) {
        texts << entry.first;
    }
    return texts;
}

// Loads text under locale; the pane's words.
QStringList WordsUnder(const QString& locale, const QString& text) {
    // The rows can be read right after onLoad() because it returns only when the load has ended,
    // although a worker does the counting.
    CFileWordDensity pane;
    pane.SetLocaleName(locale);
    pane.onLoad(text);
    return pane.topLevelItemCount() > 0 ? Column0(pane.topLevelItem(0)) : QStringList();
}

class FileWordDensityTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sxtest::UseTestLanguage(); }
};

TEST_F(FileWordDensityTest, AChineseLocaleTakesKeywordsOfTextWithIdeographsOnly) {
    FrequencyList keywords;
    // The expected lists come from the same functions called directly, so the test checks which
    // one the locale picks and not the words they find.
    GetKeywords(keywords, kChinese, kDensityTop);
    FrequencyList counted;
    GetWordFrequency(counted, kChinese, kDensityTop);
    ASSERT_FALSE(keywords.isEmpty());
    // If both functions gave the same list, the cases below could not tell keywords from counted
    // words.
    ASSERT_NE(Entries(keywords), Entries(counted));
    FrequencyList english;
    GetWordFrequency(english, kEnglish, kDensityTop);

    struct Case {
        const char* locale;
        QString text;
        QStringList expected;
    };
    const Case cases[] = {
        {"zh_CN", kChinese, Entries(keywords)}, {"zh_TW", kChinese, Entries(keywords)},
        {"zh_CN", kEnglish, Entries(english)},  {"en_US", kChinese, Entries(counted)},
        {"ZH_cn", kChinese, Entries(counted)},  // the rule is case sensitive
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WordsUnder(QLatin1String(c.locale), c.text), c.expected) << c.locale;
    }
}

TEST_F(FileWordDensityTest, GroupsListWordsAndRepeatedPhrasesByLength) {
    CFileWordDensity pane;
    pane.SetLocaleName(QStringLiteral("en_US"));
    QSignalSpy finished(&pane, &CFileElementInfo::loadFinish);
    pane.onLoad(kEnglish);
    // A loaded pane ignores another load: loadFinish stays at one, and the groups checked below
    // are still those of the first text.
    pane.onLoad(QStringLiteral("other text other text"));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(pane.IsLoaded());

    // One group of single words and one for each phrase length from 2 to 6.
    ASSERT_EQ(pane.topLevelItemCount(), 6);
    const QTreeWidgetItem* words = pane.topLevelItem(0);
    EXPECT_EQ(words->text(0), sxtest::PackText(1342));
    EXPECT_TRUE(words->isExpanded());
    EXPECT_EQ(words->child(0)->text(1), "3");
    EXPECT_TRUE(Column0(words).contains("lonely", Qt::CaseInsensitive));  // counted once, listed
    for (int length = 2; length <= 6; ++length) {
        // Group 0 holds the words, so phrases of two words stand at index 1 and those of six at
        // index 5.
        const QTreeWidgetItem* group = pane.topLevelItem(length - 1);
        EXPECT_EQ(group->text(0), QString::number(length) + " " + sxtest::PackText(1343));
        EXPECT_FALSE(group->isExpanded());
        for (int i = 0; i < group->childCount(); ++i) {
            // Phrases found once are left out, unlike single words, which are listed from the
            // first occurrence.
            EXPECT_GT(group->child(i)->text(1).toInt(), 1)
                << group->child(i)->text(0).toStdString();
        }
    }
    EXPECT_GT(pane.topLevelItem(1)->childCount(), 0);
    EXPECT_GT(pane.topLevelItem(5)->childCount(), 0);  // the six words, three times
}

TEST_F(FileWordDensityTest, ListsAreCappedAtTwenty) {
    QString text;
    for (int word = 0; word < 40; ++word) {
        // Two letters number the word, so all 40 differ: word 27 gives 27 / 26 = 1 and 27 % 26 =
        // 1, which is "tokbb".
        const QString token =
            QStringLiteral("tok") + QChar(u'a' + word / 26) + QChar(u'a' + word % 26);
        // Writes the token twice per turn and turns word % 5 + 1 times: word 7 has remainder 2, so
        // three turns and six occurrences. The 32 words with a remainder above 0 also repeat as a
        // two-word phrase, enough to fill that list too.
        for (int n = 0; n <= word % 5; ++n) {
            text += token + QLatin1Char(' ') + token + QStringLiteral(" ");
        }
    }
    CFileWordDensity pane;
    pane.SetLocaleName(QStringLiteral("en_US"));
    pane.onLoad(text);
    ASSERT_EQ(pane.topLevelItemCount(), 6);
    for (int i = 0; i < pane.topLevelItemCount(); ++i) {
        EXPECT_LE(pane.topLevelItem(i)->childCount(), kDensityTop) << i;
    }
    // The upper limit alone would also hold for empty groups, so the first two are required to be
    // full.
    EXPECT_EQ(pane.topLevelItem(0)->childCount(), kDensityTop);
    EXPECT_EQ(pane.topLevelItem(1)->childCount(), kDensityTop);
}

// A text long enough that counting its phrases takes seconds.
QString LongText() {
    QString text;
    // Room for more than the loop writes, which spares repeated copying while the text grows to
    // about 20 million characters.
    text.reserve(24 * 1024 * 1024);
    for (int i = 0; text.size() < 20 * 1024 * 1024; ++i) {
        // The three numbers run in cycles of different length, so new phrases keep coming and the
        // counting stays slow.
        text += QStringLiteral("word%1 other%2 thing%3 ").arg(i % 7919).arg(i % 104729).arg(i % 13);
    }
    return text;
}

TEST_F(FileWordDensityTest, AStopDuringALoadEndsItEarlyAndStillFinishes) {
    const QString text = LongText();
    struct Case {
        const char* locale;
        QString text;
    };
    // Under a Chinese locale the words come from the segmenter, which cannot stop.
    const Case cases[] = {{"en_US", text}, {"zh_CN", kChinese + text}};
    // Both ways of getting the words must end early, counting them as well as taking them from the
    // segmenter.
    for (const Case& c : cases) {
        CFileWordDensity pane;
        pane.SetLocaleName(QLatin1String(c.locale));
        QSignalSpy finished(&pane, &CFileElementInfo::loadFinish);
        bool stoppedWhileLoading = false;
        // Runs only if this thread serves events while the worker counts.
        QTimer::singleShot(0, &pane, [&] {
            // True only if the timer fired before loadFinish. Should onLoad() not serve events,
            // the flag would still be false at the check below.
            stoppedWhileLoading = !finished.count();
            pane.Stop();
        });
        pane.onLoad(c.text);
        EXPECT_TRUE(stoppedWhileLoading) << c.locale;
        EXPECT_EQ(finished.count(), 1) << c.locale;
        // The word group is kept after a stop, while at least one of the five phrase groups is
        // missing.
        ASSERT_GE(pane.topLevelItemCount(), 1) << c.locale;
        EXPECT_EQ(pane.topLevelItem(0)->text(0), sxtest::PackText(1342));
        EXPECT_LT(pane.topLevelItemCount(), 6) << c.locale;
    }
}

TEST_F(FileWordDensityTest, ThePaneMayBeDeletedWhileItsWorkerCounts) {
    QWidget window;
    // The window owns the pane, and the QPointer turns null once the pane is deleted, which is how
    // the test learns of it.
    QPointer<CFileWordDensity> pane = new CFileWordDensity(&window);
    QSignalSpy finished(pane.data(), &CFileElementInfo::loadFinish);
    // The window is the timer's context, so the call does not hang on the object that it deletes.
    QTimer::singleShot(0, &window, [&pane] { delete pane; });
    // The pane is deleted inside this call. onLoad() has to notice that when its wait ends, and
    // return without touching a member or sending loadFinish.
    pane->onLoad(LongText());
    EXPECT_TRUE(pane.isNull());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(window.children().isEmpty());  // the spinner went with the pane
}

TEST_F(FileWordDensityTest, ActivatingARowDoesNothing) {
    CFileWordDensity pane;
    pane.onLoad(kEnglish);
    QSignalSpy activated(&pane, &CFileElementInfo::hitActivated);
    // Sends the tree's own signal by hand, as a double click or Enter would; a word row has no
    // place in the text to go to.
    emit pane.itemActivated(pane.topLevelItem(0)->child(0), 0);
    EXPECT_EQ(activated.count(), 0);
}

class WordDensityMenuTest : public FileWordDensityTest {
protected:
    void SetUp() override {
        // The pane is a child of the host, which is how it finds the viewer above it. The host
        // also deletes it, so the fixture does not.
        pane = new CFileWordDensity(&host);
        pane->SetLocaleName(QStringLiteral("en_US"));
        pane->onLoad(kEnglish);
        ASSERT_GT(pane->topLevelItemCount(), 0);
        // The item belongs to the pane and is valid only as long as the pane keeps its rows.
        word = pane->topLevelItem(0)->child(0);
    }

    // Writes a separator as "-", so one list comparison covers the entries, their order and the
    // separators.
    static QStringList Texts(const QMenu* menu) {
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return texts;
    }

    // Finds an entry by its text in the language pack. It gives nullptr for a missing entry, which
    // one test relies on.
    static QAction* Action(const QMenu* menu, int id) {
        for (QAction* action : menu->actions()) {
            if (action->text() == sxtest::PackText(id)) {
                return action;
            }
        }
        return nullptr;
    }

    FakeFindHost host;
    CFileWordDensity* pane = nullptr;
    QTreeWidgetItem* word = nullptr;
};

TEST_F(WordDensityMenuTest, EntriesInOrderEnabledForAWordOrTitle) {
    // The caller owns the menu, hence the unique_ptr here and in the other tests.
    std::unique_ptr<QMenu> menu(pane->CreateMenu(word));
    const QStringList expected = {sxtest::PackText(1026),
                                  sxtest::PackText(1283),
                                  sxtest::PackText(1284),
                                  sxtest::PackText(1353),
                                  "-",
                                  sxtest::PackText(1313),
                                  sxtest::PackText(1314),
                                  "-",
                                  sxtest::PackText(1315)};
    EXPECT_EQ(Texts(menu.get()), expected);
    for (int id : {1026, 1283, 1284, 1353, 1315}) {
        EXPECT_TRUE(Action(menu.get(), id)->isEnabled()) << id;
    }
    // With no row under the menu, the four entries that need a text are disabled, and the entry
    // 1315 is left out altogether.
    std::unique_ptr<QMenu> none(pane->CreateMenu(nullptr));
    for (int id : {1026, 1283, 1284, 1353}) {
        EXPECT_FALSE(Action(none.get(), id)->isEnabled()) << id;
    }
    EXPECT_EQ(Action(none.get(), 1315), nullptr);
}

TEST_F(WordDensityMenuTest, CopyTakesTheWordOrTheGroupTitle) {
    std::unique_ptr<QMenu> menu(pane->CreateMenu(word));
    Action(menu.get(), 1026)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), word->text(0));
    // A group's title row is copied like a word: the text is taken from the row itself, whatever
    // its level.
    std::unique_ptr<QMenu> group(pane->CreateMenu(pane->topLevelItem(0)));
    Action(group.get(), 1026)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), sxtest::PackText(1342));
}

TEST_F(WordDensityMenuTest, SearchInFileReachesTheHostingViewer) {
    std::unique_ptr<QMenu> menu(pane->CreateMenu(word));
    Action(menu.get(), 1283)->trigger();
    EXPECT_EQ(host.words, QStringList{word->text(0)});

    CFileWordDensity orphan;  // without a hosting viewer the entry does nothing
    orphan.onLoad(kEnglish);
    std::unique_ptr<QMenu> other(orphan.CreateMenu(orphan.topLevelItem(0)->child(0)));
    Action(other.get(), 1283)->trigger();
    // The count is still the one from the first menu, so the pane without a host reached no other
    // viewer.
    EXPECT_EQ(host.words.size(), 1);
}

TEST_F(WordDensityMenuTest, TheWebSubmenuSearchesTheWordWithThePickedEngine) {
    std::unique_ptr<QMenu> menu(pane->CreateMenu(word));
    const QMenu* web = Action(menu.get(), 1353)->menu();
    ASSERT_NE(web, nullptr);
    const auto& engines = CWebSearchEngine::Instance()->GetEngines();
    // One entry for each engine, in the order of the engines' keys, so the first and last entries
    // match firstKey() and lastKey().
    ASSERT_EQ(web->actions().size(), engines.size());
    EXPECT_EQ(web->actions().at(0)->text(), engines.firstKey());
    QAction* last = web->actions().last();
    // The engine must not be looked up by the entry's visible text: with an added "&" that text is
    // no longer a key.
    last->setText("&" + last->text());  // as a style may mark an accelerator
    // Set up before the trigger so that the address is recorded instead of opening a browser.
    sxtest::UrlCapture urls;
    last->trigger();
    ASSERT_EQ(urls.Urls().size(), 1);
    EXPECT_EQ(urls.Urls().at(0),
              QUrl(CWebSearchEngine::Instance()->QueryAddress(engines.lastKey(), word->text(0))));
}

TEST_F(WordDensityMenuTest, SearchAllFilesIsASearchInThisWindow) {
    // The signals belong to an object shared by the whole process, so the spies are attached just
    // before the trigger and see this search only.
    QSignalSpy search(CMsgLoopGlobal::Instance(), &CMsgLoopGlobal::msgSearch);
    QSignalSpy newSearch(CMsgLoopGlobal::Instance(), &CMsgLoopGlobal::msgSearchNew);
    std::unique_ptr<QMenu> menu(pane->CreateMenu(word));
    Action(menu.get(), 1284)->trigger();
    ASSERT_EQ(search.count(), 1);
    EXPECT_EQ(search.at(0).at(0).toString(), word->text(0));
    EXPECT_EQ(newSearch.count(), 0);
    EXPECT_TRUE(host.words.isEmpty());
}

}  // namespace
