// Escaping the stored histories; see the header.
#include "window/HistoryList.h"

namespace {

constexpr QChar kEnd = QLatin1Char(';');
constexpr QChar kEscape = QLatin1Char('\\');

}  // namespace

QString CHistoryList::Join(const QStringList& entries) {
    QString stored;
    for (const QString& entry : entries) {
        for (const QChar c : entry) {
            if (c == kEnd || c == kEscape) {
                stored += kEscape;
            }
            stored += c;
        }
        stored += kEnd;
    }
    return stored;
}

QStringList CHistoryList::Split(const QString& stored) {
    QStringList entries;
    QString entry;
    for (int i = 0; i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        // The character after an escape is taken as it is, so an escaped ";" does not end the
        // entry. The length test keeps at() inside the string when "\" comes last.
        if (c == kEscape && i + 1 < stored.size()) {
            entry += stored.at(++i);
        } else if (c == kEnd) {
            if (!entry.isEmpty()) {
                entries << entry;
            }
            entry.clear();
        } else {
            entry += c;
        }
    }
    // Takes in a last entry that has no closing ";".
    if (!entry.isEmpty()) {
        entries << entry;
    }
    return entries;
}
