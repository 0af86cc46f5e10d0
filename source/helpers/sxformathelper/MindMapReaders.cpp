// Readers of zipped mind maps (see MindMapReaders.h).
#include "MindMapReaders.h"

#include <QJsonDocument>
#include <pugixml.hpp>

#include "FormatText.h"
#include "JsonValues.h"
#include "ZipEntries.h"

namespace {

bool NameIs(const CArchiveItem& item, const char* name) {
    return item.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// The xmind's older XML form: every title element.
void ReadXmindXml(QString& text, const QByteArray& bytes) {
    pugi::xml_document document;
    LoadXml(document, UpToNul(bytes), true);
    // Each title gives one line, an empty one when it holds no text.
    AppendQueryTexts(text, document, "//title");
}

}  // namespace

void extractXmind(QString& text, const QString& path, qint64) {
    const CZipEntries zip(path);
    zip.Walk(
        [](const CArchiveItem& item) {
            return NameIs(item, "content.json") || NameIs(item, "content.xml");
        },
        [&text](const CArchiveItem& item, const QByteArray& bytes) {
            // The bytes are already in memory at this point; the check holds back the much larger
            // tree a parse would build.
            if (!FitsWholeParse(item.path, bytes.size())) {
                return true;
            }
            if (NameIs(item, "content.xml")) {
                ReadXmindXml(text, bytes);
                // Ends the walk even when no title was found, so a content.json later in the
                // archive is not looked at.
                return false;
            }
            const QJsonDocument json = QJsonDocument::fromJson(bytes);
            // Bytes that are not valid JSON give a null document, which is no array either, so
            // they take this way too.
            if (!json.isArray()) {
                return true;  // not the sheet list: try the next part
            }
            collectJsonArrayValues(text, json.array(), WantedJsonKeys());
            return false;
        });
}

void extractMmap(QString& text, const QString& path, qint64) {
    const CZipEntries zip(path);
    zip.Walk([](const CArchiveItem& item) { return NameIs(item, "Document.xml"); },
             [&text](const CArchiveItem& item, const QByteArray& bytes) {
                 if (!FitsWholeParse(item.path, bytes.size())) {
                     return true;
                 }
                 pugi::xml_document document;
                 // The query below matches "ap:Text" as a literal name, since pugixml does not
                 // resolve namespaces; a map using another prefix gives no lines.
                 LoadXml(document, bytes, true);
                 // A topic without the attribute still gives its (empty) line.
                 for (const pugi::xpath_node& topic : document.select_nodes("//ap:Text")) {
                     // In pugixml a missing attribute is an empty handle whose value() is an empty
                     // string, so no test is needed.
                     AppendLine(text,
                                QString::fromUtf8(topic.node().attribute("PlainText").value()));
                 }
                 // The first part small enough to parse settles the result, even when it held no
                 // topic.
                 return false;
             });
}

void extractLighten(QString& text, const QString& path, qint64) {
    const CZipEntries zip(path);
    zip.Walk([](const CArchiveItem& item) { return NameIs(item, "content.json"); },
             [&text](const CArchiveItem& item, const QByteArray& bytes) {
                 if (!FitsWholeParse(item.path, bytes.size())) {
                     return true;
                 }
                 const QJsonDocument json = QJsonDocument::fromJson(bytes);
                 // The root must be an object here, while extractXmind wants an array under the
                 // same part name. Invalid JSON fails this test as well.
                 if (!json.isObject()) {
                     return true;
                 }
                 // The root is treated like a nested object: its own title comes first, and an
                 // empty line closes it when descendants added text.
                 collectJsonValues(text, json.object(), WantedJsonKeys());
                 return false;
             });
}
