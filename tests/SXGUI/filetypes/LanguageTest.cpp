// The text catalogue on small language files made by each test: the text-line
// rule, the English fallback, the folder scan and the direction flag.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <thread>

#include "TestEnvironment.h"
#include "TestLanguagePack.h"
#include "filetypes/Language.h"

namespace {

// Pins down how CLanguage reads a folder of language files: which files count, how a line becomes
// a text, what falls back to English and what a failed switch leaves alone. Each file is written
// with an [Info] section and a display name, followed directly by the lines a test passes in. The
// fixture puts an English file into a fresh folder, tests add or overwrite files there, and a
// CLanguage built on that folder is then asked for names, codes and texts. Writing to an existing
// file name replaces that file.
QString MakeLanguageFile(const QString& folder, const QString& fileName, const QString& name,
                         const QByteArray& lines) {
    const QString path = QDir(folder).filePath(fileName);
    EXPECT_TRUE(sxtest::WriteFile(path, "[Info]\nName=" + name.toUtf8() + "\n" + lines));
    return path;
}

class LanguageTest : public ::testing::Test {
protected:
    // The three English ids serve the fallback tests: another file can lack 1000, translate 1001
    // and leave 1002 empty.
    void SetUp() override {
        m_folder = sxtest::MakeTempDir(QStringLiteral("lang"));
        MakeLanguageFile(m_folder, "en.ini", "English",
                         "1000=English only\n1001=Both, English\n1002=Empty elsewhere\n");
    }
    QString m_folder;
};

TEST_F(LanguageTest, TextLinesFollowTheLineRule) {
    // The id is the run of digits directly before the first equals sign; what stands ahead of it
    // is ignored, so ";1101=" and "note 1105=" count. "1102 =" has a blank in that place and
    // defines nothing. The text is all that follows, quotes and blanks included: "1103=a=b" gives
    // "a=b". Of two lines with one id the later wins, and sections make no difference.
    MakeLanguageFile(m_folder, "xx.ini", "Testish",
                     "   1100=leading blanks\n"
                     ";1101=after a comment character\n"
                     "1102 =blank before the equals sign\n"
                     "1103=a=b\n"
                     "1104=\n"
                     "note 1105=after words\n"
                     "1106=first\n1106=second\n"
                     "1107=\"quoted\"\n"
                     "1108=  kept blanks  \n"
                     "[Section]\n"
                     "1109=under another section\n");
    CLanguage language(nullptr, QStringLiteral("Testish"), m_folder);
    struct Case {
        const char* id;
        const char* text;
    };
    // 1102 is empty because neither file defines it, 1104 because its line has no text; the next
    // test tells these two cases apart.
    const Case kCases[] = {
        {"1100", "leading blanks"},
        {"1101", "after a comment character"},
        {"1102", ""},
        {"1103", "a=b"},
        {"1104", ""},
        {"1105", "after words"},
        {"1106", "second"},
        {"1107", "\"quoted\""},
        {"1108", "  kept blanks  "},
        {"1109", "under another section"},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(language.GetText(c.id), QString::fromUtf8(c.text)) << c.id;
    }
}

TEST_F(LanguageTest, MissingIdsFallBackToEnglishButEmptyTextsDoNot) {
    // 1000 is absent and 1002 is present without a text, so only 1000 may be taken from English.
    MakeLanguageFile(m_folder, "de.ini", "Deutsch", "1001=Beide, Deutsch\n1002=\n");
    CLanguage language(nullptr, QStringLiteral("Deutsch"), m_folder);
    EXPECT_EQ(language.GetText("1000"), "English only");
    EXPECT_EQ(language.GetText("1001"), "Beide, Deutsch");
    EXPECT_EQ(language.GetText("1002"), "");
    // An id that neither file has gives an empty text, not an error.
    EXPECT_EQ(language.GetText("1474"), "");
}

TEST_F(LanguageTest, AskingForTheCurrentLanguageAgainDoesNotRereadIt) {
    const QString path = MakeLanguageFile(m_folder, "de.ini", "Deutsch", "1001=alt\n");
    CLanguage language(nullptr, QStringLiteral("Deutsch"), m_folder);
    // The file changes after it was loaded; asking for the same name succeeds without touching the
    // disk, so the old text stays.
    MakeLanguageFile(m_folder, "de.ini", "Deutsch", "1001=neu\n");
    EXPECT_TRUE(language.SetLanguage(QStringLiteral("Deutsch")));
    EXPECT_EQ(language.GetText("1001"), "alt");
    // Another language and back reads the file again.
    ASSERT_TRUE(language.SetLanguage(QStringLiteral("English")));
    ASSERT_TRUE(language.SetLanguage(QStringLiteral("Deutsch")));
    EXPECT_EQ(language.GetText("1001"), "neu") << path.toStdString();
}

TEST_F(LanguageTest, AnEmptyNameLoadsNothing) {
    CLanguage language(nullptr, QString(), m_folder);
    QStringList names;
    QString current;
    // No names are listed although en.ini is in the folder, and the English fallback is not loaded
    // either.
    EXPECT_EQ(language.GetLanguages(names), 0);
    EXPECT_FALSE(language.GetLanguage(current));
    EXPECT_TRUE(language.GetLanguageCode().isEmpty());
    EXPECT_FALSE(language.IsRightToLeft());
    EXPECT_EQ(language.GetText("1000"), "");
}

TEST_F(LanguageTest, AnUnknownNameFailsAndKeepsTheCurrentLanguage) {
    CLanguage language(nullptr, QStringLiteral("English"), m_folder);
    // Names are compared by exact case, so "english" is as unknown as "Klingon".
    EXPECT_FALSE(language.SetLanguage(QStringLiteral("english")));
    EXPECT_FALSE(language.SetLanguage(QStringLiteral("Klingon")));
    QString current;
    ASSERT_TRUE(language.GetLanguage(current));
    EXPECT_EQ(current, "English");
    EXPECT_EQ(language.GetText("1000"), "English only");
}

TEST_F(LanguageTest, AMissingFolderGivesNoLanguageAndEmptyTexts) {
    // Construction does not report the missing folder; it shows only in the empty list, the failed
    // GetLanguage and the empty texts.
    CLanguage language(nullptr, QStringLiteral("English"), m_folder + "/missing");
    QStringList names;
    QString current;
    EXPECT_EQ(language.GetLanguages(names), 0);
    EXPECT_FALSE(language.GetLanguage(current));
    EXPECT_EQ(language.GetText("1000"), "");
}

TEST_F(LanguageTest, TheScanTakesOnlyVisibleIniFilesWithADisplayName) {
    // The suffix may be in either case. The files below are left out one reason each: a leading
    // dot, another suffix, a subfolder, no display name and being a symbolic link.
    MakeLanguageFile(m_folder, "UPPER.INI", "Upper", "");
    MakeLanguageFile(m_folder, ".hidden.ini", "Hidden", "");
    MakeLanguageFile(m_folder, "notes.txt", "Text", "");
    MakeLanguageFile(m_folder, "sub/deep.ini", "Deep", "");
    ASSERT_TRUE(sxtest::WriteFile(m_folder + "/nameless.ini", "[Info]\n1000=x\n"));
    // The target is a valid language file outside the folder, so only its being reached through a
    // link can keep it off the list.
    const QString target = MakeLanguageFile(sxtest::MakeTempDir("elsewhere"), "l.ini", "Link", "");
    ASSERT_TRUE(QFile::link(target, m_folder + "/link.ini"));
    CLanguage language(nullptr, QStringLiteral("English"), m_folder);
    QStringList names;
    language.GetLanguages(names);
    EXPECT_EQ(names, QStringList({"English", "Upper"}));
}

TEST_F(LanguageTest, TheListIsSortedWithoutDuplicates) {
    // b.ini is written before a.ini, so that order of creation cannot be what makes a.ini win.
    MakeLanguageFile(m_folder, "b.ini", "Deutsch", "1001=b\n");
    MakeLanguageFile(m_folder, "a.ini", "Deutsch", "1001=a\n");
    MakeLanguageFile(m_folder, "c.ini", "Dansk", "");
    CLanguage language(nullptr, QStringLiteral("Deutsch"), m_folder);
    QStringList names;
    // Four files give three names, since two of them share "Deutsch"; the count returned is that
    // of the names.
    EXPECT_EQ(language.GetLanguages(names), 3);
    EXPECT_EQ(names, QStringList({"Dansk", "Deutsch", "English"}));
    // The same file wins every time: the first by file name.
    EXPECT_EQ(language.GetText("1001"), "a");
    EXPECT_EQ(language.GetLanguageCode(), "a");
}

TEST_F(LanguageTest, AFolderOfManyFilesIsReadAlike) {
    // Enough files for the scan's parallel readers; every third repeats a name.
    QStringList expected = {"English"};
    for (int i = 0; i < 120; ++i) {
        // i - i % 3 rounds down to a multiple of 3, so files 60, 61 and 62 are all "Lang 060".
        // Padding to three digits makes the order as text the same as the order by number.
        const QString name = QStringLiteral("Lang %1").arg(i - i % 3, 3, 10, QLatin1Char('0'));
        MakeLanguageFile(m_folder, QStringLiteral("l%1.ini").arg(i, 3, 10, QLatin1Char('0')), name,
                         QByteArray("1001=") + name.toUtf8() + "\n");
        if (!expected.contains(name)) {
            expected.append(name);
        }
    }
    std::sort(expected.begin(), expected.end());
    CLanguage language(nullptr, QStringLiteral("Lang 060"), m_folder);
    QStringList names;
    // 120 files in threes make 40 names, and English is the 41st.
    EXPECT_EQ(language.GetLanguages(names), 41);
    EXPECT_EQ(names, expected);
    // l060, l061 and l062 share the name; the first by file name has to win however the parallel
    // reads finish.
    EXPECT_EQ(language.GetLanguageCode(), "l060");
    EXPECT_EQ(language.GetText("1001"), "Lang 060");
}

TEST_F(LanguageTest, TheCodeIsTheFileNameBeforeItsLastDot) {
    MakeLanguageFile(m_folder, "zh_CN.old.ini", "简体中文", "1001=两者\n");
    CLanguage language(nullptr, QStringLiteral("简体中文"), m_folder);
    // The code ends at the first dot here: "zh_CN.old.ini" gives "zh_CN".
    EXPECT_EQ(language.GetLanguageCode(), "zh_CN");
    EXPECT_EQ(language.GetText("1001"), "两者");
    ASSERT_TRUE(language.SetLanguage(QStringLiteral("English")));
    EXPECT_EQ(language.GetLanguageCode(), "en");
}

TEST_F(LanguageTest, RightToLeftFollowsTheDisplayName) {
    // Both files hold nothing but a display name, so the direction cannot come from an entry in
    // them.
    MakeLanguageFile(m_folder, "he.ini", "עברית", "");
    MakeLanguageFile(m_folder, "ar.ini", "العربية", "");
    CLanguage language(nullptr, QStringLiteral("עברית"), m_folder);
    EXPECT_TRUE(language.IsRightToLeft());
    ASSERT_TRUE(language.SetLanguage(QStringLiteral("English")));
    EXPECT_FALSE(language.IsRightToLeft());
    ASSERT_TRUE(language.SetLanguage(QStringLiteral("العربية")));
    EXPECT_TRUE(language.IsRightToLeft());
    // A failed switch keeps the flag.
    EXPECT_FALSE(language.SetLanguage(QStringLiteral("Klingon")));
    EXPECT_TRUE(language.IsRightToLeft());
}

TEST_F(LanguageTest, LookupsFromOtherThreadsSeeWholeLanguages) {
    MakeLanguageFile(m_folder, "de.ini", "Deutsch", "1001=Deutsch\n");
    CLanguage language(nullptr, QStringLiteral("English"), m_folder);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!stop) {
            const QString text = language.GetText("1001");
            // Either language's text is right, depending on the moment; an empty text or anything
            // else means that the lookup saw a switch half done.
            bad += (text != "Both, English" && text != "Deutsch") ? 1 : 0;
        }
    });
    for (int i = 0; i < 50; ++i) {
        // Starts from English and switches to Deutsch first, so every call is a real change and
        // not the shortcut for the current language.
        language.SetLanguage(i % 2 == 0 ? QStringLiteral("Deutsch") : QStringLiteral("English"));
    }
    // The reader loops until this is set, so it has to come before join, which would otherwise
    // wait for ever.
    stop = true;
    reader.join();
    EXPECT_EQ(bad, 0);
}

TEST(LanguagePackTest, TextsAreTheirIdsAndHebrewIsRightToLeft) {
    const QString folder = sxtest::MakeTempDir(QStringLiteral("pack"));
    ASSERT_TRUE(sxtest::WriteTestLanguagePack(folder));
    CLanguage language(nullptr, QStringLiteral("Deutsch"), folder);
    QStringList names;
    language.GetLanguages(names);
    EXPECT_EQ(names, QStringList({"Deutsch", "English", "עברית"}));
    EXPECT_EQ(language.GetText("1050"), sxtest::PackText(1050));
    EXPECT_EQ(language.GetText("1171"), sxtest::PackText(1171));  // from English
    EXPECT_FALSE(language.IsRightToLeft());
    ASSERT_TRUE(language.SetLanguage(QStringLiteral("עברית")));
    EXPECT_TRUE(language.IsRightToLeft());
    // Written out in full rather than through PackText, which pins the form of the pack's texts:
    // the id between white square brackets.
    EXPECT_EQ(language.GetText("1474"), "⟦1474⟧");
}

}  // namespace
