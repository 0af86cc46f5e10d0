// Finds the links written in one line of previewed text: addresses in angle
// brackets, markdown inline and reference links, bare addresses with a scheme and
// bare "www." addresses. Nothing is stored; a line is read afresh each time.
// Pure functions, any thread.
#pragma once

#include <QMap>
#include <QString>

class CTextLinks {
public:
    // True when s starts with a scheme of word characters and "://" and goes on.
    static bool IsUrl(const QString& s);

    // The links of line: the link as written (key, QString order) -> its target.
    static QMap<QString, QString> ExtractLinks(const QString& line);

    // The target of the link that covers column of line (the first key in key
    // order whose first occurrence covers it), or an empty string.
    static QString LinkAt(const QString& line, int column);
};
