// The user-interface text catalogue: every menu, dialog, tool tip and message text
// of the search program is looked up here by a numeric text id (as a decimal
// string), in the language the user chose, with English as the fallback.
//
// Language files ("*.ini" directly in one folder, UTF-8; hidden files, links and
// subfolders are skipped):
//   [Info]
//   Name=Deutsch            display name, read with an INI reader (quoting applies)
//   1069=OK                 a text: the leftmost run of digits followed by "=" is the
//                           id, the rest of the line is the text, taken verbatim (no
//                           trimming, no unescaping); later lines win over earlier
// The file whose display name is "English" is the fallback. A file's language code
// is its name without the extension, cut before its last remaining dot
// ("zh_CN.old.ini" -> "zh_CN"); start-up picks Qt's own translation by it.
//
// One process-wide instance (CreateInstance on the main thread before any lookup);
// every operation but Instance, CreateInstance and IsRightToLeft takes m_mutex, so
// lookups are safe from any thread. The language list is sorted by display name
// without duplicates, so the language menu keeps one order from run to run.
#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>

class CLanguage : public QObject {
public:
    CLanguage(QObject* parent, const QString& language, const QString& folder);

    // Creates the process-wide instance once; a second call does nothing. Always true.
    static bool CreateInstance(QObject* parent, const QString& language, const QString& folder);
    // The process-wide instance; null before CreateInstance.
    static CLanguage* Instance();

    // The text of id in the current language, else the English one, else empty.
    QString GetText(const QString& id);
    // Loads a language by display name; true when it is, or already was, current.
    // A false result keeps the current language, its texts and the direction flag.
    bool SetLanguage(const QString& language);
    // The current display name; false while no language is loaded.
    bool GetLanguage(QString& language);
    // The display names found by the last scan (sorted, distinct); returns the count.
    int GetLanguages(QStringList& languages);
    // The code of the current language's file ("zh_CN"); empty when none is loaded.
    QString GetLanguageCode();
    // Whether the current language is written right to left (read without the lock).
    bool IsRightToLeft() const;

private:
    // Scans the folder: display names, their files and the English fallback texts.
    // Runs with m_mutex held.
    void LoadLanguageList();

    std::mutex m_mutex;
    std::atomic<bool> m_bRightToLeft{false};
    const QString m_qstrFolder;
    QString m_qstrLanguage;
    QStringList m_qslLanguages;
    QMap<QString, QString> m_mapTexts;
    QMap<QString, QString> m_mapFallbackTexts;
    QMap<QString, QString> m_mapLanguageFiles;
};
