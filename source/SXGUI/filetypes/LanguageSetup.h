// Language set-up at start: decides the user-interface language once per process,
// creates the text catalogue (CLanguage) for it and installs Qt's own translation
// of that language (standard dialogs and buttons), compiled in under
// ":/QM/Resources/QM/qt_<code>.qm".
//
// The language setting holds a display name as the language files name themselves
// ("English", "Deutsch", "简体中文"). When it is missing or empty, the system's first
// user-interface language chooses it; "/l <number>" stores one by number.
//
// Main thread. Environment (test seams, read at each call):
//   SX_LANGUAGE_DIR   the language folder instead of "Language" beside the program;
//   SX_UI_LANGUAGES   a ":"-separated list standing in for the system's
//                     user-interface languages (and, by its first entry, the
//                     system locale's name).
#pragma once

#include <QString>
#include <QStringList>

// The settings-store key of the language setting.
inline constexpr char kSettingLanguage[] = "Language";

// Sets the language up once per process; does nothing without an application
// object or once the catalogue exists.
void SetupLanguage();
// Stores the display name the system's first user-interface language chooses.
bool ChooseLanguageBySystemLocale();
// Stores the display name of a "/l" number; any other number goes by the locale.
void SetLanguageById(uint number);

// The display name the locale table gives a user-interface language ("de-CH").
QString LanguageForUiLanguage(const QString& uiLanguage);
// The display name of a "/l" number; empty for a number the table lacks.
QString LanguageForNumber(uint number);
// Qt's translation resource chosen by a display name when the language code has
// none; by the system locale's name ("de_CH") when no fragment matches.
QString QtTranslationForDisplayName(const QString& displayName, const QString& systemLocale);
// The Qt translation resource of a language code (":/QM/Resources/QM/qt_de.qm").
QString QtTranslationForCode(const QString& code);

// Makes the compiled-in Qt translations reachable (SetupLanguage does it too).
void RegisterQtTranslations();

// The folder of the language files, cleaned, with native separators.
QString GetLanguageFolder();
// The system's user-interface languages, first preferred; never empty.
QStringList SystemUiLanguages();
// The system locale's name ("de_CH").
QString SystemLocaleName();
