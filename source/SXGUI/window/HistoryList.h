// The stored form of an input box's history: every entry followed by ";", with
// each ";" and "\" inside an entry preceded by "\", so that an entry holding
// either comes back whole. A list stored without escapes reads as before.
// Any thread.
#pragma once

#include <QString>
#include <QStringList>

class CHistoryList {
public:
    static QString Join(const QStringList& entries);
    // The entries in stored order; empty ones are dropped. A "\" at the very end
    // (a damaged value) is kept as text.
    static QStringList Split(const QString& stored);
};
