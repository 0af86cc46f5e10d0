// The text-id check of the language files.
#include "TextIdCheck.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace sxtest {

// Compares two sets of ids held as digit strings: those captured by a regular expression from
// source text and those captured from the lines of a language file. The difference of the two
// sets, sorted, is what a caller reports. Nothing is parsed as C++, so an id built at run time is
// not seen, while a call inside a comment is.
QSet<QString> TextIdsUsedIn(const QString& root) {
    static const QRegularExpression kCall(QStringLiteral(
        R"re(GetText\(\s*(?:QStringLiteral\(|QLatin1String\(|QString\()?\s*"(\d+)")re"));
    QSet<QString> ids;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A source that cannot be opened adds no ids and does not stop the scan.
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = kCall.globalMatch(text); match.hasNext();) {
            ids.insert(match.next().captured(1));
        }
    }
    return ids;
}

QSet<QString> TextIdsDefinedIn(const QString& languageFile) {
    // The catalogue's own rule for a text line.
    static const QRegularExpression kLine(QStringLiteral("(\\d+)=(.*)"));
    QSet<QString> ids;
    QFile file(languageFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // With no readable language file the set is empty, so MissingTextIds reports every used
        // id.
        return ids;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const auto match = kLine.match(QString::fromUtf8(line));
        if (match.hasMatch()) {
            ids.insert(match.captured(1));
        }
    }
    return ids;
}

QStringList MissingTextIds(const QString& root, const QString& languageFile) {
    const QSet<QString> missing = TextIdsUsedIn(root) - TextIdsDefinedIn(languageFile);
    QStringList sorted(missing.begin(), missing.end());
    // Set order is unspecified; sorting makes the result repeatable. Ids sort as text, so "1069"
    // comes before "200".
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

}  // namespace sxtest
