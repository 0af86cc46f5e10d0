// The test language pack, written by the tests that need it.
#include "TestLanguagePack.h"

#include <QDir>

#include "TestEnvironment.h"

namespace sxtest {

namespace {

// Builds one language file with a line per id, both ends included: 1000 to 1099 gives 100 lines,
// from "1000=⟦1000⟧" on. The texts come from PackText(), so tests can compare against the same
// function.
QByteArray LanguageFile(const char* name, int firstId, int lastId) {
    QByteArray text = QByteArray("[Info]\nName=") + name + "\n\n[Text]\n";
    for (int id = firstId; id <= lastId; ++id) {
        text += QByteArray::number(id) + "=" + PackText(id).toUtf8() + "\n";
    }
    return text;
}

}  // namespace

QString PackText(int id) {
    return QStringLiteral("⟦%1⟧").arg(id);
}

bool WriteTestLanguagePack(const QString& folder) {
    const QDir dir(folder);
    // Stops at the first file that fails; those already written stay. WriteFile() creates the
    // folder.
    return WriteFile(dir.filePath("en.ini"), LanguageFile("English", 1000, 1599)) &&
           WriteFile(dir.filePath("he.ini"), LanguageFile("עברית", 1000, 1599)) &&
           WriteFile(dir.filePath("de.ini"), LanguageFile("Deutsch", 1000, 1099)) &&
           WriteFile(dir.filePath("de_dup.ini"), LanguageFile("Deutsch", 1000, 1099));
}

}  // namespace sxtest
