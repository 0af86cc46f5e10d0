// Language set-up at start: the locale, number and Qt-translation tables and the
// once-per-process set-up of the catalogue and Qt's translator.
#include "filetypes/LanguageSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTranslator>

#include "core/AppPath.h"
#include "filetypes/Language.h"
#include "log/Logger.h"
#include "settings/SettingAccess.h"

namespace {

const QString kEnglish = QStringLiteral("English");

struct NameByPrefix {
    const char* prefix;
    const char* name;
};

// First matching prefix wins, compared without regard to case; "zh" is decided
// apart (traditional or simplified script).
const NameByPrefix kLocaleTable[] = {
    {"da", "Dansk"},    {"de", "Deutsch"},    {"en", "English"},   {"es", "Español"},
    {"fr", "Français"}, {"he", "עברית"},      {"hu", "Hungarian"}, {"ja", "日本語"},
    {"ko", "한국어"},   {"nl", "Nederlands"}, {"pl", "Polski"},    {"pt", "Português"},
    {"ru", "Русский"},  {"uk", "Українська"},
};

struct NameByNumber {
    uint number;
    const char* name;
};

const NameByNumber kNumberTable[] = {
    {4, "简体中文"},  {7, "Deutsch"}, {9, "English"},    {10, "Español"},
    {12, "Français"}, {17, "日本語"}, {22, "Português"},
};

// Display-name fragment (compared exactly) -> Qt translation code. "pt" has no
// resource, so Portuguese ends with Qt's built-in English there.
const NameByPrefix kQtFallbackTable[] = {
    {"简体", "zh_CN"},  {"繁體", "zh_TW"},    {"Português", "pt"}, {"日本", "ja"},
    {"Français", "fr"}, {"Español", "es"},    {"Deutsch", "de"},   {"Nederlands", "nl"},
    {"Русский", "ru"},  {"Українська", "uk"},
};

QString ChineseName(const QString& uiLanguage) {
    const char* kTraditional[] = {"tw", "hk", "mo", "Hant"};
    for (const char* suffix : kTraditional) {
        if (uiLanguage.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) {
            return QStringLiteral("繁體中文");
        }
    }
    return QStringLiteral("简体中文");
}

// The Qt translator stays installed for the rest of the process.
void InstallQtTranslation(const QString& resource) {
    auto* translator = new QTranslator();
    if (translator->load(resource)) {
        QCoreApplication::installTranslator(translator);
        return;
    }
    delete translator;
}

// Creates the catalogue for the stored language; falls back to English (and
// stores it) when no language file carries the stored name. Returns the language
// loaded for the stored name: empty after the fall-back.
QString CreateCatalogue(const QString& language) {
    QElapsedTimer timer;
    timer.start();
    CLanguage::CreateInstance(QCoreApplication::instance(), language, GetLanguageFolder());
    CLanguage* catalogue = CLanguage::Instance();
    QString current;
    const bool loaded = catalogue->GetLanguage(current);
    if (!loaded) {
        catalogue->SetLanguage(kEnglish);
    }
    const qint64 elapsed = timer.elapsed();
    if (!loaded) {
        SetSettingValue(QString::fromLatin1(kSettingLanguage), kEnglish);
        SX_LOG(QStringLiteral("Setup language %1.").arg(kEnglish));
    }
    QStringList languages;
    catalogue->GetLanguages(languages);
    QString shown;
    catalogue->GetLanguage(shown);
    SX_LOG(QStringLiteral("Language catalogue ready in %1 ms: %2 languages, \"%3\" loaded.")
               .arg(elapsed)
               .arg(languages.size())
               .arg(shown));
    return current;
}

}  // namespace

QString LanguageForUiLanguage(const QString& uiLanguage) {
    if (uiLanguage.startsWith(QLatin1String("zh"), Qt::CaseInsensitive)) {
        return ChineseName(uiLanguage);
    }
    for (const NameByPrefix& row : kLocaleTable) {
        if (uiLanguage.startsWith(QLatin1String(row.prefix), Qt::CaseInsensitive)) {
            return QString::fromUtf8(row.name);
        }
    }
    return kEnglish;
}

QString LanguageForNumber(uint number) {
    for (const NameByNumber& row : kNumberTable) {
        if (row.number == number) {
            return QString::fromUtf8(row.name);
        }
    }
    return QString();
}

QString QtTranslationForCode(const QString& code) {
    return QStringLiteral(":/QM/Resources/QM/qt_%1.qm").arg(code);
}

QString QtTranslationForDisplayName(const QString& displayName, const QString& systemLocale) {
    for (const NameByPrefix& row : kQtFallbackTable) {
        if (displayName.contains(QString::fromUtf8(row.prefix))) {
            return QtTranslationForCode(QLatin1String(row.name));
        }
    }
    return QtTranslationForCode(systemLocale.toLower().section(QLatin1Char('_'), 0, 0));
}

// Q_INIT_RESOURCE declares the resource's function where it stands: outside any
// namespace here, as it must be.
void RegisterQtTranslations() {
    Q_INIT_RESOURCE(QtTranslations);
}

QString GetLanguageFolder() {
    const QByteArray folder = qgetenv("SX_LANGUAGE_DIR");
    const QString path = folder.isEmpty() ? GetProgramDir() + QStringLiteral("/Language")
                                          : QString::fromLocal8Bit(folder);
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

QStringList SystemUiLanguages() {
    const QByteArray injected = qgetenv("SX_UI_LANGUAGES");
    QStringList languages = injected.isEmpty() ? QLocale::system().uiLanguages()
                                               : QString::fromUtf8(injected).split(
                                                     QLatin1Char(':'), Qt::SkipEmptyParts);
    if (languages.isEmpty()) {
        languages.append(QStringLiteral("en"));
    }
    return languages;
}

QString SystemLocaleName() {
    const QByteArray injected = qgetenv("SX_UI_LANGUAGES");
    return injected.isEmpty() ? QLocale::system().name()
                              : QLocale(SystemUiLanguages().constFirst()).name();
}

bool ChooseLanguageBySystemLocale() {
    const QString language = LanguageForUiLanguage(SystemUiLanguages().constFirst());
    SetSettingValue(QString::fromLatin1(kSettingLanguage), language);
    return true;
}

void SetLanguageById(uint number) {
    const QString language = LanguageForNumber(number);
    if (language.isEmpty()) {
        ChooseLanguageBySystemLocale();
        return;
    }
    SetSettingValue(QString::fromLatin1(kSettingLanguage), language);
}

void SetupLanguage() {
    if (QCoreApplication::instance() == nullptr || CLanguage::Instance() != nullptr) {
        return;
    }
    const QString key = QString::fromLatin1(kSettingLanguage);
    QString language;
    if (!GetSettingValue(key, language) || language.isEmpty()) {
        ChooseLanguageBySystemLocale();
        GetSettingValue(key, language);
        SX_LOG(QStringLiteral("Setup language %1.").arg(language));
    }
    RegisterQtTranslations();
    // After the English fall-back the code stays empty, so the system locale decides.
    const QString current = CreateCatalogue(language);
    const QString code = current.isEmpty() ? QString() : CLanguage::Instance()->GetLanguageCode();
    QString resource = QtTranslationForCode(code);
    if (!QFile(resource).open(QIODevice::ReadOnly | QIODevice::Text)) {
        resource = QtTranslationForDisplayName(current, SystemLocaleName());
    }
    InstallQtTranslation(resource);
}
