// See EnexReader.h.
#include "EnexReader.h"

#include <pugixml.hpp>

#include "FormatText.h"

void extractEnex(QString& text, const QString& path, qint64 /*limit*/) {
    static const QString kBodyStart = QStringLiteral("<en-note>");
    static const QString kBodyEnd = QStringLiteral("</en-note>");
    const QString all = ReadTextUpToNul(path);
    const int start = all.indexOf(kBodyStart);
    if (start < 0) {
        return;  // not a note export
    }
    QString body = all.mid(start + kBodyStart.size());
    const int end = body.indexOf(kBodyEnd);
    // Without an end tag the body runs to the end of the text, and whatever the parser builds from
    // it is used.
    if (end >= 0) {
        body.truncate(end);
    }
    pugi::xml_document document;
    LoadXml(document, body.toUtf8(), true);
    // The query selects text nodes, not elements: a paragraph holding "a", a bold "b" and "c"
    // gives three lines.
    AppendQueryTexts(text, document, "//*/text()");
}
