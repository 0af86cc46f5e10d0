// End to end: documents go through the real extractor programs of this build,
// started by the document handle with a segment of the real size.
#include <QFile>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "DocFile.h"
#include "DocTestSupport.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"

namespace {

// An OpenDocument package made here: the stored "mimetype" first, then content.xml
// with one paragraph in a body of the given kind (text, spreadsheet...).
QString MakeOdf(const QString& name, const char* mimetype, const char* bodyKind,
                const char* words) {
    const QByteArray content =
        QByteArray(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
            "<office:document-content "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\">"
            "<office:body><office:") +
        bodyKind + "><text:p>" + words + "</text:p></office:" + bodyKind +
        "></office:body></office:document-content>";
    return doctest::MakeZip(name, {{"mimetype", mimetype}, {"content.xml", content}});
}

void UseRealExtractors() {
    qputenv("SX_DOCTEXT_PROGRAM", SX_DOCTEXT_BUILT);
    qputenv("SX_FORMATHELPER_PROGRAM", SX_FORMATHELPER_BUILT);
}

TEST(RealExtractors, OpenDocumentTemplatesGiveTheirText) {
    SX_RUN_IN_OWN_PROCESS();
    UseRealExtractors();
    struct Case {
        const char* name;
        const char* mimetype;
        const char* bodyKind;
    };
    const Case kCases[] = {
        {"letter.ott", "application/vnd.oasis.opendocument.text-template", "text"},
        {"budget.ots", "application/vnd.oasis.opendocument.spreadsheet-template", "spreadsheet"},
        {"deck.otp", "application/vnd.oasis.opendocument.presentation-template", "presentation"},
        {"plan.otg", "application/vnd.oasis.opendocument.graphics-template", "drawing"},
    };
    for (const Case& c : kCases) {
        CDocFile doc(MakeOdf(c.name, c.mimetype, c.bodyKind, "template harbour words"));
        EXPECT_EQ(doc.ExtractText(false), 1) << c.name;
        EXPECT_EQ(doc.GetText().trimmed(), "template harbour words") << c.name;
    }
    EXPECT_EQ(doctest::LeftSegments(), QStringList());
}

// What a damaged package may give: nothing, or text of its members; never the
// member names and headers of the zip's raw bytes.
TEST(RealExtractors, DamagedZipDocumentsGiveNoZipDirectoryJunk) {
    SX_RUN_IN_OWN_PROCESS();
    UseRealExtractors();
    const QString odt =
        MakeOdf("whole.odt", "application/vnd.oasis.opendocument.text", "text", "intact paragraph");
    QByteArray odtBytes = sxtest::ReadFile(odt);
    const QByteArray docxBytes =
        sxtest::ReadFile(QStringLiteral(SX_OFFICE_FIXTURES "/sample.docx"));
    QByteArray scrambled = odtBytes;
    const int data = scrambled.indexOf("content.xml") + 11;
    for (int i = data; i < data + 40 && i < scrambled.size(); ++i) {
        scrambled[i] = char(0xA5);  // the deflated paragraph no longer inflates
    }
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case kCases[] = {
        {"cut.odt", odtBytes.left(odtBytes.size() * 2 / 3)},
        {"cut.docx", docxBytes.left(docxBytes.size() / 2)},
        {"scrambled.odt", scrambled},
        {"headless.odt", odtBytes.mid(4)},
    };
    for (const Case& c : kCases) {
        CDocFile doc(doctest::WriteDoc(c.name, c.bytes));
        doc.ExtractText(false);
        const QString text = doc.GetText();
        EXPECT_FALSE(text.contains("mimetype")) << c.name << ": " << text.toStdString();
        EXPECT_FALSE(text.contains("content.xml")) << c.name << ": " << text.toStdString();
        EXPECT_FALSE(text.contains("PK")) << c.name << ": " << text.toStdString();
        EXPECT_FALSE(text.contains("[Content_Types]")) << c.name << ": " << text.toStdString();
    }
    EXPECT_EQ(doctest::LeftSegments(), QStringList());
}

TEST(RealExtractors, OfficeDocumentsGiveTheirText) {
    SX_RUN_IN_OWN_PROCESS();
    UseRealExtractors();
    for (const char* name : {"sample.docx", "sample.doc", "sample.xlsx", "sample.odt"}) {
        const QString copy = doctest::WriteDoc(
            name, sxtest::ReadFile(QStringLiteral(SX_OFFICE_FIXTURES "/") + name));
        CDocFile doc(copy);
        EXPECT_EQ(doc.ExtractText(false), 1) << name;
        EXPECT_TRUE(doc.GetText().contains("quarterly lighthouse report")) << name;
        const QString marker = "serlix" + doc.GetSuffix() + "word";
        EXPECT_TRUE(doc.GetText().contains(marker)) << name;
    }
    // No office route: the special-format extractor's binary scan finds the words.
    QByteArray binary(4096, '\0');
    binary.replace(1000, 40, "readable words inside a binary container");
    CDocFile blob(doctest::WriteDoc("blob.unknownext", binary));
    EXPECT_EQ(blob.ExtractText(false), 1);
    EXPECT_TRUE(blob.GetText().contains("readable words inside a binary container"));
    EXPECT_EQ(doctest::LeftSegments(), QStringList());
}

// The service only looks at a mind map's first bytes; the extractor parses it
// whole, so the text of its last node is found.
TEST(RealExtractors, AMindMapIsParsedWholeByTheExtractor) {
    SX_RUN_IN_OWN_PROCESS();
    UseRealExtractors();
    QByteArray map =
        "<?xml version=\"1.0\"?>\n<map version=\"1.0.1\">\n<node TEXT=\"first idea\">\n";
    for (int i = 0; i < 100000; ++i) {
        map += "<node TEXT=\"branch " + QByteArray::number(i) + "\"/>\n";
    }
    map += "<node TEXT=\"last idea\"/>\n</node>\n</map>\n";
    ASSERT_GT(map.size(), 2 << 20);
    CDocFile doc(doctest::WriteDoc("ideas.mm", map));
    EXPECT_EQ(doc.ExtractText(false), 1);
    EXPECT_TRUE(doc.GetText().startsWith("first idea\nbranch 0\n"));
    EXPECT_TRUE(doc.GetText().endsWith("branch 99999\nlast idea"));
    EXPECT_EQ(doctest::LeftSegments(), QStringList());
}

}  // namespace
