// Language set-up at start: the locale, number and Qt-translation tables with
// injected system languages, the once-per-process set-up with its English
// fall-back, the compiled-in Qt translations, and a button box in German.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTranslator>
#include <cstdlib>

#include "ChildProcess.h"
#include "TestEnvironment.h"
#include "TestLanguagePack.h"
#include "filetypes/Language.h"
#include "filetypes/LanguageSetup.h"
#include "settings/SettingAccess.h"

namespace {

// Follows the choice of a language from the environment or a number, through the stored setting,
// to the loaded catalogue and Qt's own texts. The table tests call the choosing functions alone
// and read back the setting or the path. The set-up tests run SetupLanguage in processes of their
// own, and the probe tests start a separate program to see real buttons. In each case the
// variables and the setting have to be in place before the call that reads them.
const QString kShippedLanguages = QStringLiteral(SX_SOURCE_DIR "/resources/Language");

// Reads the setting, not the loaded catalogue, so it also works in tests that never call
// SetupLanguage.
QString StoredLanguage() {
    QString language;
    GetSettingValue(QString::fromLatin1(kSettingLanguage), language);
    return language;
}

// The settings store, over the test's own data root.
class LanguageSetupTest : public ::testing::Test {
protected:
    void SetUp() override { InitSettings(); }
    // The variables belong to the whole process; left set, they would steer whichever test runs
    // next.
    void TearDown() override {
        unsetenv("SX_UI_LANGUAGES");
        unsetenv("SX_LANGUAGE_DIR");
        ReleaseSettings();
    }
};

TEST_F(LanguageSetupTest, TheFirstUiLanguageChoosesTheLanguage) {
    struct Case {
        const char* uiLanguages;
        const char* stored;
    };
    // Case does not matter ("DE", "zh-mo"), and a region without an entry of its own follows its
    // language ("de-CH"). Chinese is traditional for the script Hant or the regions TW, HK and MO,
    // otherwise simplified. Only the first entry of a colon-separated list counts: "sv-SE:de-DE"
    // gives English, not Deutsch.
    const Case kCases[] = {
        {"de-CH", "Deutsch"},    {"DE", "Deutsch"},          {"zh-Hant-TW", "繁體中文"},
        {"zh-TW", "繁體中文"},   {"zh-HK", "繁體中文"},      {"zh-mo", "繁體中文"},
        {"zh-Hant", "繁體中文"}, {"zh-CN", "简体中文"},      {"zh", "简体中文"},
        {"sv-SE", "English"},    {"sv-SE:de-DE", "English"}, {"en-GB", "English"},
        {"da-DK", "Dansk"},      {"es-MX", "Español"},       {"fr-CA", "Français"},
        {"he-IL", "עברית"},      {"hu-HU", "Hungarian"},     {"ja-JP", "日本語"},
        {"ko-KR", "한국어"},     {"nl-BE", "Nederlands"},    {"pl-PL", "Polski"},
        {"pt-PT", "Português"},  {"ru-RU", "Русский"},       {"uk-UA", "Українська"},
    };
    for (const Case& c : kCases) {
        setenv("SX_UI_LANGUAGES", c.uiLanguages, 1);
        // The result is true even when no language matches, as for "sv-SE", because English is
        // then stored.
        EXPECT_TRUE(ChooseLanguageBySystemLocale());
        EXPECT_EQ(StoredLanguage(), QString::fromUtf8(c.stored)) << c.uiLanguages;
    }
}

TEST_F(LanguageSetupTest, ANumberChoosesTheLanguageOrLeavesItToTheLocale) {
    setenv("SX_UI_LANGUAGES", "fr-FR", 1);
    struct Case {
        uint number;
        const char* stored;
    };
    // A listed number wins over the French locale, so 9 stores English. 0, 5 and the largest
    // 32-bit value are not listed and leave the choice to "fr-FR", hence Français.
    const Case kCases[] = {
        {4, "简体中文"},           {7, "Deutsch"},   {9, "English"},
        {10, "Español"},           {12, "Français"}, {17, "日本語"},
        {22, "Português"},         {0, "Français"},  {5, "Français"},
        {4294967295u, "Français"},
    };
    for (const Case& c : kCases) {
        // The last three cases expect the same name, so without this reset a call that stored
        // nothing would pass on the value left by the case before.
        SetSettingValue(QString::fromLatin1(kSettingLanguage), QStringLiteral("unset"));
        SetLanguageById(c.number);
        EXPECT_EQ(StoredLanguage(), QString::fromUtf8(c.stored)) << c.number;
    }
}

TEST(QtTranslationTest, TheDisplayNameChoosesWhenTheCodeHasNone) {
    struct Case {
        const char* displayName;
        const char* systemLocale;
        const char* code;
    };
    // A listed display name decides whatever the locale is: "Português" with de_DE gives pt.
    // Otherwise the locale is cut at the underscore and put in lower case, so PT_BR becomes pt and
    // C becomes c. Names match by exact case, which is why "deutsch" falls through to the locale;
    // "English", "Polski" and the empty name do so too.
    const Case kCases[] = {
        {"简体中文", "sv_SE", "zh_CN"},
        {"繁體中文", "sv_SE", "zh_TW"},
        {"Português", "de_DE", "pt"},
        {"日本語", "sv_SE", "ja"},
        {"Français", "sv_SE", "fr"},
        {"Español", "sv_SE", "es"},
        {"Deutsch", "sv_SE", "de"},
        {"Nederlands", "sv_SE", "nl"},
        {"Русский", "sv_SE", "ru"},
        {"Українська", "sv_SE", "uk"},
        {"", "de_CH", "de"},
        {"English", "sv_SE", "sv"},
        {"deutsch", "PT_BR", "pt"},
        {"Polski", "C", "c"},
    };
    for (const Case& c : kCases) {
        // Only the path is built and compared here; it may name a translation that is not compiled
        // in, as with pt.
        EXPECT_EQ(QtTranslationForDisplayName(QString::fromUtf8(c.displayName), c.systemLocale),
                  QStringLiteral(":/QM/Resources/QM/qt_%1.qm").arg(c.code))
            << c.displayName;
    }
}

TEST(QtTranslationTest, EveryTranslationIsCompiledInButPortugueseAlone) {
    RegisterQtTranslations();
    const char* kCodes[] = {"ar", "bg", "ca",    "cs", "da", "de", "en",    "es",   "fa",
                            "fi", "fr", "gd",    "he", "hu", "it", "ja",    "ko",   "lv",
                            "nl", "pl", "pt_BR", "ru", "sk", "uk", "zh_CN", "zh_TW"};
    for (const char* code : kCodes) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(QtTranslationForCode(code))) << code;
        // A full catalogue, not the small file that only points at others (Qt's
        // English one is empty: its texts are English already).
        EXPECT_EQ(translator.isEmpty(), QByteArray(code) == "en") << code;
    }
    // QFile::exists asks for this exact name, whereas QTranslator::load also tries shortened ones
    // and could hide a missing file.
    EXPECT_FALSE(QFile::exists(QtTranslationForCode("pt")));
}

// Each set-up runs once per process: each test below runs in a process of its own.
class SetupOnceTest : public LanguageSetupTest {
protected:
    void SetUp() override {
        // The move to a process of its own comes before the settings are opened and the folder is
        // set, so that the once-only set-up starts fresh for each test.
        SX_RUN_IN_OWN_PROCESS();
        LanguageSetupTest::SetUp();
        setenv("SX_LANGUAGE_DIR", kShippedLanguages.toUtf8().constData(), 1);
    }
    // Reads the language the running catalogue holds, which can differ from StoredLanguage; the
    // tests call it after SetupLanguage has created the instance.
    static QString Current() {
        QString language;
        CLanguage::Instance()->GetLanguage(language);
        return language;
    }
};

TEST_F(SetupOnceTest, AFirstStartInSwissGermanGivesGermanEverywhere) {
    setenv("SX_UI_LANGUAGES", "de-CH", 1);
    SetupLanguage();
    EXPECT_EQ(StoredLanguage(), "Deutsch");
    EXPECT_EQ(Current(), "Deutsch");
    EXPECT_EQ(CLanguage::Instance()->GetLanguageCode(), "de");
    EXPECT_EQ(CLanguage::Instance()->GetText("1070"), "Abbrechen");
    // This text comes from Qt's translation, not from the catalogue's id 1070, so it shows that
    // the translator was installed as well.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
}

TEST_F(SetupOnceTest, AFirstStartInTraditionalChineseGivesTraditionalChinese) {
    setenv("SX_UI_LANGUAGES", "zh-Hant-TW", 1);
    SetupLanguage();
    EXPECT_EQ(StoredLanguage(), "繁體中文");
    EXPECT_EQ(Current(), "繁體中文");
    EXPECT_EQ(CLanguage::Instance()->GetText("1070"), "取消");
    // An id the file lacks (the welcome text) comes from English.
    CLanguage english(nullptr, QStringLiteral("English"), kShippedLanguages);
    // Guards the comparison below, which two empty texts would also satisfy.
    EXPECT_FALSE(english.GetText("1173").isEmpty());
    EXPECT_EQ(CLanguage::Instance()->GetText("1173"), english.GetText("1173"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "取消");
}

TEST_F(SetupOnceTest, AFirstStartInSwedishGivesEnglish) {
    setenv("SX_UI_LANGUAGES", "sv-SE", 1);
    SetupLanguage();
    EXPECT_EQ(StoredLanguage(), "English");
    EXPECT_EQ(Current(), "English");
    EXPECT_FALSE(CLanguage::Instance()->IsRightToLeft());
    // translate returns the source text when no installed translator has an entry, so Qt's texts
    // stay English.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

TEST_F(SetupOnceTest, AStoredNameWithoutAFileFallsBackToEnglish) {
    SetSettingValue(QString::fromLatin1(kSettingLanguage), QStringLiteral("Klingon"));
    // The fall-back takes Qt's translation from the system locale.
    setenv("SX_UI_LANGUAGES", "de-DE", 1);
    SetupLanguage();
    EXPECT_EQ(StoredLanguage(), "English");
    EXPECT_EQ(Current(), "English");
    // The two sources differ here: the catalogue says "Cancel" while Qt says "Abbrechen".
    EXPECT_EQ(CLanguage::Instance()->GetText("1070"), "Cancel");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
}

TEST_F(SetupOnceTest, ASecondCallChangesNothing) {
    SetSettingValue(QString::fromLatin1(kSettingLanguage), QStringLiteral("עברית"));
    SetupLanguage();
    CLanguage* first = CLanguage::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsRightToLeft());
    // The setting now says Deutsch, but the second call does not act on it: the same instance
    // stays, still in Hebrew.
    SetSettingValue(QString::fromLatin1(kSettingLanguage), QStringLiteral("Deutsch"));
    SetupLanguage();
    EXPECT_EQ(CLanguage::Instance(), first);
    EXPECT_EQ(Current(), "עברית");
}

TEST_F(SetupOnceTest, TheTestPackServesTheCatalogue) {
    const QString pack = sxtest::MakeTempDir(QStringLiteral("pack"));
    ASSERT_TRUE(sxtest::WriteTestLanguagePack(pack));
    // Replaces the shipped folder chosen in SetUp, which works only because SetupLanguage has not
    // run yet.
    setenv("SX_LANGUAGE_DIR", pack.toUtf8().constData(), 1);
    SetSettingValue(QString::fromLatin1(kSettingLanguage), QStringLiteral("Deutsch"));
    SetupLanguage();
    // The pack's German file lacks this id, so the text arrives by way of the pack's English file.
    EXPECT_EQ(CLanguage::Instance()->GetText("1171"), sxtest::PackText(1171));
    EXPECT_EQ(CLanguage::Instance()->GetLanguageCode(), "de");
}

// The real widgets: a QApplication in a program of its own.
QString ProbeValue(const QByteArray& output, const QByteArray& key) {
    for (const QByteArray& line : output.split('\n')) {
        // Including the equals sign keeps a key from matching a longer one that begins with it.
        // For "RTL=1" the value starts at offset 3 + 1 and is "1".
        if (line.startsWith(key + "=")) {
            return QString::fromUtf8(line.mid(key.size() + 1));
        }
    }
    // A marker in place of an empty string lets a failed comparison name the line that never came.
    return QStringLiteral("<no %1 line>").arg(QString::fromLatin1(key));
}

// Runs the probe as on a first start: fresh configuration and data folders keep the user's own
// settings out, and the offscreen platform needs no display. Returns what the probe wrote to
// standard output.
QByteArray RunProbe(const QString& uiLanguages) {
    const QString root = sxtest::MakeTempDir(QStringLiteral("probe-") + uiLanguages);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("XDG_DATA_HOME", root + "/data");
    env.insert("SX_UI_LANGUAGES", uiLanguages);
    env.insert("SX_LANGUAGE_DIR", kShippedLanguages);
    QProcess probe;
    probe.setProcessEnvironment(env);
    // The probe's error output goes straight to the test's own, where it can be read and does not
    // mix with the lines to be parsed.
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(SX_LANGUAGE_PROBE), QStringList());
    // Waits for at most a minute; a failure is recorded, yet the output so far is still returned
    // for the caller's messages.
    EXPECT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 0);
    return probe.readAllStandardOutput();
}

TEST(LanguageProbeTest, AGermanButtonBoxSaysAbbrechen) {
    const QByteArray output = RunProbe(QStringLiteral("de-CH"));
    // Button texts can carry an ampersand that marks the shortcut letter, so it is taken out
    // before comparing.
    EXPECT_EQ(ProbeValue(output, "CANCEL").remove('&'), "Abbrechen") << output.constData();
    EXPECT_EQ(ProbeValue(output, "LANGUAGE"), "Deutsch");
    EXPECT_EQ(ProbeValue(output, "RTL"), "0");
}

TEST(LanguageProbeTest, AHebrewStartIsRightToLeft) {
    const QByteArray output = RunProbe(QStringLiteral("he-IL"));
    EXPECT_EQ(ProbeValue(output, "LANGUAGE"), "עברית") << output.constData();
    EXPECT_EQ(ProbeValue(output, "RTL"), "1");
    // Shows that Qt's text was translated without tying the test to the Hebrew wording.
    EXPECT_NE(ProbeValue(output, "CANCEL").remove('&'), "Cancel");
}

}  // namespace
