// Checks that every text id the sources look up literally has a line in a
// language file: a catalogue call such as GetText("1069") or
// GetText(QStringLiteral("1069")) names id 1069.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace sxtest {

// The ids named literally by catalogue calls in the .cpp and .h files below root.
QSet<QString> TextIdsUsedIn(const QString& root);
// The ids that have a text line in a language file.
QSet<QString> TextIdsDefinedIn(const QString& languageFile);
// The used ids that languageFile lacks, sorted.
QStringList MissingTextIds(const QString& root, const QString& languageFile);

}  // namespace sxtest
