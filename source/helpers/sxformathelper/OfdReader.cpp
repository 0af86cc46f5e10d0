// OFD and diagram readers (see OfdReader.h).
#include "OfdReader.h"

#include <QRegularExpression>
#include <pugixml.hpp>

#include "FormatText.h"
#include "ZipEntries.h"

namespace {

using PageParser = void (*)(QString&, const QByteArray&);

// Parses one page into a document of its own and appends what the query selects, so no page's DOM
// outlives its call.
void ParsePage(QString& text, const QByteArray& page, const char* xpath) {
    pugi::xml_document document;
    LoadXml(document, UpToNul(page), false);
    AppendQueryTexts(text, document, xpath);
}

// Both formats share this walk and differ only in which entries count as pages and in the query.
// An empty page is passed over, but the limit is still checked after it.
void ExtractPages(QString& text, const QString& path, qint64 limit,
                  const CZipEntries::Wanted& isPage, PageParser parse) {
    const CZipEntries zip(path);
    zip.Walk(isPage, [&](const CArchiveItem&, const QByteArray& page) {
        if (!page.isEmpty()) {
            parse(text, page);
        }
        // Tested after the page was added, so the text may end beyond the limit; whatever text
        // held before the call counts too.
        return qint64(text.size()) < limit;
    });
}

}  // namespace

void parseOfdPage(QString& text, const QByteArray& page) {
    ParsePage(text, page, "//*[contains(local-name(),'TextCode')]");
}

void parseEddxPage(QString& text, const QByteArray& page) {
    ParsePage(text, page, "//*[contains(local-name(),'tp')]");
}

void extractOfd(QString& text, const QString& path, qint64 limit) {
    ExtractPages(
        text, path, limit,
        [](const CArchiveItem& item) {
            return item.name.compare(QLatin1String("Content.xml"), Qt::CaseInsensitive) == 0;
        },
        parseOfdPage);
}

void extractEddx(QString& text, const QString& path, qint64 limit) {
    // Built once and reused for every entry. The digits are optional: "page.xml" and "Page12.xml"
    // match, "page1a.xml" does not.
    static const QRegularExpression pageName(
        QRegularExpression::anchoredPattern(QStringLiteral("page\\d{0,}\\.xml")),
        QRegularExpression::CaseInsensitiveOption);
    ExtractPages(
        text, path, limit,
        [](const CArchiveItem& item) { return pageName.match(item.name).hasMatch(); },
        parseEddxPage);
}
