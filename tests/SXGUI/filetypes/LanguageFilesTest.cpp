// The language files shipped with the programs: each loads under a display name
// that start-up can choose and has Qt's translation of its code compiled in; every
// text id the sources look up has a line in the English and Simplified Chinese
// files; and the id check itself catches a missing id.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>

#include "TestEnvironment.h"
#include "TextIdCheck.h"
#include "filetypes/Language.h"
#include "filetypes/LanguageSetup.h"

namespace {

// Holds the shipped language files against what they must agree with: the Qt translations compiled
// in, the ids quoted in the sources and the copies beside the built programs. The tests that use
// this folder hand it to CLanguage or to the sxtest helpers directly, so they need no settings
// store. The folder lookup and the id check itself are tested apart, on an environment variable
// and on files written to a temporary folder.
const QString kShipped = QStringLiteral(SX_SOURCE_DIR "/resources/Language");

TEST(LanguageFilesTest, EveryShippedLanguageLoadsWithItsQtTranslation) {
    // The loop below looks the translations up as resource files, so they are registered before
    // it.
    RegisterQtTranslations();
    CLanguage language(nullptr, QStringLiteral("English"), kShipped);
    QStringList names;
    language.GetLanguages(names);
    const QStringList expected = {"Dansk",     "Deutsch",   "English",    "Español",
                                  "Français",  "Hungarian", "Nederlands", "Polski",
                                  "Português", "Русский",   "Українська", "עברית",
                                  "日本語",    "简体中文",  "繁體中文",   "한국어"};
    QStringList sortedExpected = expected;
    // QString's < compares code units, not by the rules of a locale; sorting here with the same
    // operator lets the list above be written in any order.
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(names, sortedExpected);
    for (const QString& name : names) {
        ASSERT_TRUE(language.SetLanguage(name)) << name.toStdString();
        const QString code = language.GetLanguageCode();
        // LanguageSetupTest expects no translation for plain "pt", so the file for Português has
        // to carry a longer code such as pt_BR to pass here.
        EXPECT_TRUE(QFile::exists(QtTranslationForCode(code))) << code.toStdString();
        EXPECT_EQ(language.IsRightToLeft(), name == QStringLiteral("עברית"));
        // A missing id falls back to English, so this fails for a text left empty in the
        // language's own file, or for an id that English lacks too.
        EXPECT_FALSE(language.GetText("1069").isEmpty()) << code.toStdString();
    }
}

TEST(LanguageFilesTest, EnglishAndSimplifiedChineseHoldTheSameIds) {
    const QSet<QString> english = sxtest::TextIdsDefinedIn(kShipped + "/en.ini");
    const QSet<QString> chinese = sxtest::TextIdsDefinedIn(kShipped + "/zh_CN.ini");
    EXPECT_GT(english.size(), 300);
    EXPECT_EQ(english, chinese);
    for (const QString& id : english) {
        // toInt gives 0 for an id that is not a number, which fails this lower limit.
        EXPECT_GE(id.toInt(), 1000) << id.toStdString();
        // Texts of this program's own beyond the catalogue are numbered 1475 to 1599.
        EXPECT_LE(id.toInt(), 1599) << id.toStdString();
    }
}

TEST(LanguageFilesTest, EveryTextIdTheSourcesUseHasAnEnglishAndAChineseText) {
    const QString sources = QStringLiteral(SX_SOURCE_DIR "/source");
    for (const char* file : {"en.ini", "zh_CN.ini"}) {
        // Each file is checked on its own: at run time an id missing from the Chinese file would
        // show the English text and so go unnoticed.
        EXPECT_EQ(sxtest::MissingTextIds(sources, kShipped + "/" + file), QStringList()) << file;
    }
}

TEST(LanguageFilesTest, TheBuildPutsThemBesideThePrograms) {
    const QDir shipped(kShipped);
    const QDir beside(QStringLiteral(SX_TEST_BIN_DIR "/bin/Language"));
    const QStringList names = shipped.entryList({"*.ini"}, QDir::Files, QDir::Name);
    // Both lists are sorted by name, so a file too many beside the programs fails as well as one
    // too few.
    EXPECT_EQ(beside.entryList({"*.ini"}, QDir::Files, QDir::Name), names);
    for (const QString& name : names) {
        EXPECT_EQ(sxtest::ReadFile(beside.filePath(name)), sxtest::ReadFile(shipped.filePath(name)))
            << name.toStdString();
    }
}

TEST(LanguageFilesTest, TheFolderIsBesideTheProgramUnlessATestNamesOne) {
    unsetenv("SX_LANGUAGE_DIR");
    EXPECT_EQ(GetLanguageFolder(), QCoreApplication::applicationDirPath() + "/Language");
    // The doubled slash, the "somewhere/.." pair and the trailing slash all go, which leaves
    // "/tmp/languages".
    setenv("SX_LANGUAGE_DIR", "/tmp//somewhere/../languages/", 1);
    EXPECT_EQ(GetLanguageFolder(), "/tmp/languages");
    unsetenv("SX_LANGUAGE_DIR");
}

TEST(TextIdCheckTest, AnIdMissingFromTheLanguageFileIsReported) {
    const QString root = sxtest::MakeTempDir(QStringLiteral("idcheck"));
    // The ids sit in a subfolder and in the three literal forms that count: a plain string,
    // QStringLiteral and QString, with or without blanks inside the brackets.
    ASSERT_TRUE(sxtest::WriteFile(root + "/src/a/Window.cpp",
                                  "auto t = CLanguage::Instance()->GetText(\"1999\");\n"
                                  "auto u = lang->GetText(QStringLiteral(\"1069\"));\n"
                                  "auto v = lang->GetText( QString(\"1070\") );\n"
                                  "auto w = GetText(id);  // not literal: not checked\n"));
    ASSERT_TRUE(sxtest::WriteFile(root + "/src/Other.h", "// GetText(\"1071\") in a header\n"));
    ASSERT_TRUE(sxtest::WriteFile(root + "/src/notes.txt", "GetText(\"1234\")\n"));
    const QString ini = root + "/en.ini";
    // The blank before the equals sign keeps 1070 from being defined, so it is reported along with
    // 1071 and 1999. 1071 counts as used although it stands in a header's comment; 1234 does not,
    // since .txt files are not searched.
    ASSERT_TRUE(sxtest::WriteFile(ini, "[Info]\nName=English\n1069=OK\n1070 =Cancel\n"));
    EXPECT_EQ(sxtest::TextIdsUsedIn(root + "/src"),
              QSet<QString>({"1999", "1069", "1070", "1071"}));
    EXPECT_EQ(sxtest::MissingTextIds(root + "/src", ini), QStringList({"1070", "1071", "1999"}));
    ASSERT_TRUE(sxtest::WriteFile(ini,
                                  "[Info]\nName=English\n1069=OK\n1070=Cancel\n1071=x\n"
                                  "1999=y\n"));
    EXPECT_EQ(sxtest::MissingTextIds(root + "/src", ini), QStringList());
}

}  // namespace
