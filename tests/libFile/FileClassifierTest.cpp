// Per-document classification on real files: routing by suffix, the content tests
// (XML, JSON, image decode, text sniffing, zip signature) and their caching.
#include "FileClassifier.h"

#include <gtest/gtest.h>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "TestEnvironment.h"

namespace {

QString Fixture(const QString& name, const QByteArray& bytes) {
    const QString path = sxtest::TestRoot() + "/classify/" + name;
    EXPECT_TRUE(sxtest::WriteFile(path, bytes));
    return path;
}

CFileClassifier Classify(const QString& path) {
    return CFileClassifier(path, QFileInfo(path).suffix().toLower(), QFileInfo(path).size());
}

// A real 2 x 2 pixel, 24-bit BMP image.
QByteArray TinyBmp() {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 pixelBytes = 2 * 8;  // two rows of 2 x 3 bytes padded to 8
    out.writeRawData("BM", 2);
    out << quint32(54 + pixelBytes) << quint32(0) << quint32(54);
    out << quint32(40) << qint32(2) << qint32(2) << quint16(1) << quint16(24) << quint32(0)
        << pixelBytes << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    for (int row = 0; row < 2; ++row) {
        out.writeRawData("\x10\x20\x30\x40\x50\x60\0\0", 8);
    }
    return bytes;
}

QString MakeZip(const QString& name) {
    const QString dir = sxtest::TestRoot() + "/classify";
    Fixture("inner.xml", "<a>zip member</a>");
    QProcess zip;
    zip.setWorkingDirectory(dir);
    zip.start("zip", {"-q", name, "inner.xml"});
    EXPECT_TRUE(zip.waitForFinished(30000) && zip.exitCode() == 0);
    return dir + "/" + name;
}

TEST(FileClassifier, RoutesBySuffix) {
    struct Case {
        const char* suffix;
        bool office;
        bool special;
        bool ebook;
    };
    const Case cases[] = {
        {"docx", true, false, false},  {"html", true, false, false}, {"mhtml", true, false, false},
        {"eml", true, false, false},   {"xlt", true, false, false},  {"xltx", true, false, false},
        {"xltm", true, false, false},  {"dotx", true, false, false}, {"potx", true, false, false},
        {"wpt", true, false, false},   {"ett", true, false, false},  {"epub", true, false, true},
        {"kepub", true, false, true},  {"fb2", true, false, true},   {"azw3", false, false, true},
        {"djvu", false, false, false}, {"pdf", false, true, false},  {"mm", false, true, false},
        {"exe", false, true, false},   {"txt", false, false, false},
    };
    for (const Case& c : cases) {
        const CFileClassifier doc("/nowhere/x", c.suffix, 100);
        EXPECT_EQ(doc.IsOfficeType(), c.office) << c.suffix;
        EXPECT_EQ(doc.IsSpecialType(), c.special) << c.suffix;
        EXPECT_EQ(doc.IsEbookType(), c.ebook) << c.suffix;
    }
}

TEST(FileClassifier, PlainTextAndExtractorNeeds) {
    struct Case {
        const char* name;
        QByteArray content;
        bool plainText;
        bool needsExtractor;
    };
    const Case cases[] = {
        {"notes.txt", "some notes\n", true, false},
        {"main.cpp", "int main() { return 0; }\n", true, false},
        {"paper.tex", "\\section{Intro} text\n", false, true},
        {"map.mm", "<map><node TEXT=\"idea\"/></map>", false, true},
        {"code.mm", "@implementation Foo\n- (void)bar { }\n@end\n", true, false},
        {"unknown.qqq", "readable words in a file of unknown type\n", true, false},
        {"unknown.bin", QByteArray("\x01\x02\x03\xff\xfe\x00\x10\x80", 8).repeated(64), false,
         true},
        {"report.docx", "not really a docx", false, true},
        {"page.html", "<html><body>hi</body></html>", false, true},
        {"book.epub", "PK", false, true},
    };
    for (const Case& c : cases) {
        CFileClassifier doc = Classify(Fixture(c.name, c.content));
        EXPECT_EQ(doc.IsPlainText(), c.plainText) << c.name;
        EXPECT_EQ(doc.NeedsExtractor(), c.needsExtractor) << c.name;
    }
    CFileClassifier missing("/nowhere/missing.qqq", "qqq", 0);
    EXPECT_FALSE(missing.IsPlainText());
    EXPECT_FALSE(missing.IsParsable());
}

TEST(FileClassifier, XmlAndJsonContentTests) {
    CFileClassifier xml = Classify(Fixture("a.mmap", "<?xml version=\"1.0\"?><r>&amp;</r>"));
    EXPECT_TRUE(xml.IsXmlFile());
    EXPECT_FALSE(xml.IsJsonFile());
    CFileClassifier json = Classify(Fixture("a.smm", "{\"root\": {\"text\": \"node\"}}"));
    EXPECT_TRUE(json.IsJsonFile());
    EXPECT_FALSE(json.IsXmlFile());
    EXPECT_TRUE(json.NeedsExtractor());
    CFileClassifier neither = Classify(Fixture("b.mm", "<unclosed"));
    EXPECT_FALSE(neither.IsXmlFile());
    EXPECT_FALSE(neither.IsJsonFile());
}

TEST(FileClassifier, ImagesAreCheckedByDecoding) {
    CFileClassifier bmp = Classify(Fixture("pixel.bmp", TinyBmp()));
    EXPECT_TRUE(bmp.IsImage(true));
    EXPECT_TRUE(bmp.IsParsable());
    EXPECT_TRUE(bmp.NeedsExtractor());
    EXPECT_FALSE(bmp.IsPlainText());

    // A text file named as an image: the suffix says image until a decode says no.
    CFileClassifier fake = Classify(Fixture("fake.png", "this is text, not a picture\n"));
    EXPECT_TRUE(fake.IsImage(false));
    EXPECT_FALSE(fake.IsImage(true));
    EXPECT_FALSE(fake.IsImage(false));
    EXPECT_TRUE(fake.NeedsExtractor());

    CFileClassifier header =
        Classify(Fixture("cut.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20)));
    EXPECT_FALSE(header.IsImage(true));
    CFileClassifier gone("/nowhere/gone.jpg", "jpg", 0);
    EXPECT_TRUE(gone.IsImage(true));  // unreadable: left to OCR, which finds nothing
    CFileClassifier text = Classify(Fixture("plain.txt", "text"));
    EXPECT_FALSE(text.IsImage(true));
}

TEST(FileClassifier, ZipContainersByTheirSignature) {
    EXPECT_TRUE(Classify(MakeZip("sheet.xltx")).IsZipContainer());
    EXPECT_TRUE(Classify(MakeZip("slides.pptm")).IsZipContainer());
    EXPECT_TRUE(Classify(MakeZip("odd.dat")).IsZipContainer());
    EXPECT_FALSE(
        Classify(Fixture("flat.fodt", "<?xml version=\"1.0\"?><office/>")).IsZipContainer());
    EXPECT_FALSE(CFileClassifier("/nowhere/a.docx", "docx", 0).IsZipContainer());
}

}  // namespace
