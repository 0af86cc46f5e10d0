// Reader of zipped slide files (see EnbxReader.h).
#include "EnbxReader.h"

#include <pugixml.hpp>

#include "FormatText.h"
#include "ZipEntries.h"

namespace {

bool IsDocumentPart(const CArchiveItem& item) {
    return item.name.compare(QLatin1String("Document.xml"), Qt::CaseInsensitive) == 0;
}

bool IsSlidePart(const CArchiveItem& item) {
    return item.name.startsWith(QLatin1String("Slide_"), Qt::CaseInsensitive);
}

// The closing line feed is added whatever the query finds, so a part that does not parse or has no
// matching element still gives an empty line.
void AppendPartTexts(QString& text, const QByteArray& bytes, const char* xpath) {
    pugi::xml_document document;
    LoadXml(document, bytes, true);
    AppendQueryTexts(text, document, xpath);
    text += QLatin1Char('\n');
}

}  // namespace

void extractEnbx(QString& text, const QString& path, qint64) {
    // The archive may list the slides before Document.xml, so the name is gathered apart and put
    // in front only after the walk.
    QString title;
    const CZipEntries zip(path);
    zip.Walk(
        [](const CArchiveItem& item) {
            return item.name.endsWith(QLatin1String(".xml")) &&
                   (IsDocumentPart(item) || IsSlidePart(item));
        },
        [&](const CArchiveItem& item, const QByteArray& bytes) {
            if (IsDocumentPart(item)) {
                AppendPartTexts(title, bytes, "/Document/Name");
            } else {
                AppendPartTexts(text, bytes, "//*/RichText/Text");
            }
            // True keeps the walk going: the slides are spread over many parts, and none of them
            // ends the search.
            return true;
        });
    text.prepend(title);
}
