// Per-document classification on real files: routing by suffix, the content tests
// (XML or JSON from the first bytes, image headers, text sniffing, zip signature)
// and their caching, the bounded cost of huge images and mind maps; the list of
// the suffixes the routes read.
#include "FileClassifier.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "DocTestSupport.h"
#include "FileTypeExt.h"
#include "ImageFixtures.h"
#include "PeakMemory.h"
#include "TestEnvironment.h"

namespace {

using doctest::WriteDoc;

// Writes small real files, classifies them and checks which route each would take and whether it
// needs the extractor. A helper derives the lower-case suffix and the size from the path, as the
// classifier takes both from its caller. Where only the suffix should matter, the path does not
// exist, so no content can influence the answer. Two tests also limit time and peak memory, which
// would be exceeded if a huge file were loaded or decoded whole. The last test compares the
// published suffix list with the route predicates.
CFileClassifier Classify(const QString& path) {
    return CFileClassifier(path, QFileInfo(path).suffix().toLower(), QFileInfo(path).size());
}

TEST(FileClassifier, RoutesBySuffix) {
    struct Case {
        const char* suffix;
        bool office;
        bool special;
        bool ebook;
    };
    // The routes overlap: epub, kepub and fb2 are both office and e-book types, while azw3 is an
    // e-book only. djvu takes none of the three here, although the e-book extension predicate
    // accepts it.
    const Case cases[] = {
        {"docx", true, false, false}, {"html", true, false, false},  {"mhtml", true, false, false},
        {"eml", true, false, false},  {"xlt", true, false, false},   {"xltx", true, false, false},
        {"xltm", true, false, false}, {"dotx", true, false, false},  {"potx", true, false, false},
        {"wpt", true, false, false},  {"ett", true, false, false},   {"ott", true, false, false},
        {"ots", true, false, false},  {"otp", true, false, false},   {"otg", true, false, false},
        {"epub", true, false, true},  {"kepub", true, false, true},  {"fb2", true, false, true},
        {"azw3", false, false, true}, {"djvu", false, false, false}, {"pdf", false, true, false},
        {"mm", false, true, false},   {"exe", false, true, false},   {"txt", false, false, false},
    };
    for (const Case& c : cases) {
        // The path does not exist, so these answers can come only from the suffix.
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
    // The two .mm files share a suffix and differ in content: the mind map goes to the extractor
    // and the source code is plain text. Unknown suffixes are likewise settled by content, but
    // .tex needs the extractor even though its content is readable. The binary sample gives its
    // length because it contains a zero byte.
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
        CFileClassifier doc = Classify(WriteDoc(c.name, c.content));
        EXPECT_EQ(doc.IsPlainText(), c.plainText) << c.name;
        EXPECT_EQ(doc.NeedsExtractor(), c.needsExtractor) << c.name;
    }
    // With no file to sniff, an unknown suffix is neither plain text nor parsable.
    CFileClassifier missing("/nowhere/missing.qqq", "qqq", 0);
    EXPECT_FALSE(missing.IsPlainText());
    EXPECT_FALSE(missing.IsParsable());
}

TEST(FileClassifier, ImagesAreCheckedByTheirHeader) {
    CFileClassifier bmp = Classify(WriteDoc("pixel.bmp", doctest::Bmp(2, 2)));
    EXPECT_TRUE(bmp.IsImage(true));
    EXPECT_TRUE(bmp.IsParsable());
    EXPECT_TRUE(bmp.NeedsExtractor());
    EXPECT_FALSE(bmp.IsPlainText());

    // A text file named as an image: the suffix says image until its header says no.
    CFileClassifier fake = Classify(WriteDoc("fake.png", "this is text, not a picture\n"));
    // The order of these three calls matters. The first answers from the suffix, the second reads
    // the header and finds no image, and the third must repeat that finding instead of going back
    // to the suffix.
    EXPECT_TRUE(fake.IsImage(false));
    EXPECT_FALSE(fake.IsImage(true));
    EXPECT_FALSE(fake.IsImage(false));
    EXPECT_TRUE(fake.NeedsExtractor());

    // Cut after 20 bytes: signature 8, chunk length 4, chunk name 4 and width 4. The height is
    // missing, so the right signature is not enough to make it an image.
    CFileClassifier header =
        Classify(WriteDoc("cut.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20)));
    EXPECT_FALSE(header.IsImage(true));
    CFileClassifier gone("/nowhere/gone.jpg", "jpg", 0);
    EXPECT_TRUE(gone.IsImage(true));  // unreadable: left to OCR, which finds nothing
    CFileClassifier text = Classify(WriteDoc("plain.txt", "text"));
    EXPECT_FALSE(text.IsImage(true));
}

TEST(FileClassifier, ImagesDeclaringABillionPixelsAreImagesWithoutADecode) {
    // Each one decoded whole would take 1 to 3 GB.
    const QString paths[] = {
        WriteDoc("huge.png", sxtest::BlackPng(32000, 32000)),
        WriteDoc("huge.jpg", sxtest::Jpeg(32000, 32000)),
        WriteDoc("huge.bmp", sxtest::BmpHeader(32000, 32000)),
    };
    ASSERT_TRUE(sxtest::ResetPeakResident());
    // Peak memory only grows until it is reset, so the difference taken at the end is what
    // classification added at its highest point.
    const qint64 before = sxtest::PeakResidentBytes();
    QElapsedTimer timer;
    timer.start();
    for (const QString& path : paths) {
        CFileClassifier image = Classify(path);
        EXPECT_TRUE(image.IsImage(true)) << path.toStdString();
        EXPECT_TRUE(image.IsParsable()) << path.toStdString();
        EXPECT_TRUE(image.NeedsExtractor()) << path.toStdString();
    }
    EXPECT_LT(timer.elapsed(), 2000);
    // 8 << 20 is 8 MiB, far below the size of even one decoded image.
    EXPECT_LT(sxtest::PeakResidentBytes() - before, 8 << 20);
}

TEST(FileClassifier, StructuredDocumentsAreToldApartByTheirFirstCharacter) {
    struct Case {
        const char* name;
        QByteArray content;
        bool xml;
        bool json;
    };
    // The first character after an optional byte order mark and white space decides: "<" means
    // XML, "{" or "[" means JSON. An empty or blank file is neither, and nor is source code
    // starting with "#".
    const Case kCases[] = {
        {"a.mmap", "<?xml version=\"1.0\"?><r>&amp;</r>", true, false},
        {"b.mm", "\xef\xbb\xbf \r\n\t<map><node TEXT=\"idea\"/></map>", true, false},
        {"c.mm", doctest::Encode("UTF-16LE", QString(QChar(0xfeff)) + "\n<map/>"), true, false},
        // Only the extractor's parse tells a broken map from a sound one.
        {"d.mm", "<unclosed", true, false},
        {"a.smm", "{\"root\": {\"text\": \"node\"}}", false, true},
        {"b.smm", "  [1, 2]", false, true},
        {"code.mm", "#import <Foundation/Foundation.h>\n", false, false},
        {"empty.mm", "", false, false},
        {"spaces.mm", "   \n\n", false, false},
    };
    for (const Case& c : kCases) {
        CFileClassifier doc = Classify(WriteDoc(c.name, c.content));
        EXPECT_EQ(doc.IsXmlFile(), c.xml) << c.name;
        EXPECT_EQ(doc.IsJsonFile(), c.json) << c.name;
    }
    CFileClassifier missing("/nowhere/map.mm", "mm", 0);
    EXPECT_FALSE(missing.IsXmlFile());
    EXPECT_FALSE(missing.IsJsonFile());
}

// A file of size bytes that starts with head; the rest is a hole.
QString WriteSparse(const QString& name, const QByteArray& head, qint64 size) {
    const QString path = WriteDoc(name, head);
    // Growing the file adds zeros without writing them, so a 120 MiB document costs almost no disk
    // space or time.
    EXPECT_TRUE(QFile::resize(path, size));
    return path;
}

TEST(FileClassifier, AHugeMindMapIsClassifiedFromItsFirstKilobytes) {
    // The cast comes before the shift so that the arithmetic is done in 64 bits.
    const qint64 size = qint64(120) << 20;
    const QString xml = WriteSparse(
        "huge.mm", "<?xml version=\"1.0\"?>\n<map version=\"1.0.1\"><node TEXT=\"root\">", size);
    const QString json =
        WriteSparse("huge.smm", "{\"root\": {\"text\": \"node\", \"children\": [", size);
    ASSERT_TRUE(sxtest::ResetPeakResident());
    const qint64 before = sxtest::PeakResidentBytes();
    QElapsedTimer timer;
    timer.start();
    // Each document gets one classifier for its three questions, so the limits below cover the
    // routing and the content test together.
    CFileClassifier map = Classify(xml);
    EXPECT_TRUE(map.NeedsExtractor());
    EXPECT_FALSE(map.IsPlainText());
    EXPECT_TRUE(map.IsXmlFile());
    CFileClassifier smm = Classify(json);
    EXPECT_TRUE(smm.NeedsExtractor());
    EXPECT_FALSE(smm.IsPlainText());
    EXPECT_TRUE(smm.IsJsonFile());
    EXPECT_LT(timer.elapsed(), 2000);
    // Reading one of the 120 MiB files into memory would overshoot this 8 MiB limit many times
    // over.
    EXPECT_LT(sxtest::PeakResidentBytes() - before, 8 << 20);
}

TEST(FileClassifier, ZipContainersByTheirSignature) {
    // The content decides, not the suffix: odd.dat counts as a zip, while flat.fodt, an office
    // suffix over XML, does not. A missing .docx is not a zip either, as there is no signature to
    // read.
    EXPECT_TRUE(Classify(doctest::MakeZip("sheet.xltx", "<a>zip member</a>")).IsZipContainer());
    EXPECT_TRUE(Classify(doctest::MakeZip("slides.pptm", "<a>zip member</a>")).IsZipContainer());
    EXPECT_TRUE(Classify(doctest::MakeZip("odd.dat", "<a>zip member</a>")).IsZipContainer());
    EXPECT_FALSE(
        Classify(WriteDoc("flat.fodt", "<?xml version=\"1.0\"?><office/>")).IsZipContainer());
    EXPECT_FALSE(CFileClassifier("/nowhere/a.docx", "docx", 0).IsZipContainer());
}

TEST(FileClassifier, ReadSuffixesNameEveryRoutedFormat) {
    // A modifiable copy, because the duplicate check below edits the list.
    QStringList suffixes = CFileClassifier::ReadSuffixes();
    const char* const kRead[] = {"rtf", "epub", "kepub", "fb2", "mht",   "mhtml", "html",
                                 "htm", "eml",  "docx",  "odt", "fodt",  "xltx",  "wpt",
                                 "ott", "otg",  "pdf",   "ofd", "xmind", "mobi",  "azw3",
                                 "png", "jpg",  "txt",   "md",  "cpp",   "log",   "exe"};
    for (const char* suffix : kRead) {
        EXPECT_TRUE(suffixes.contains(suffix)) << suffix;
    }
    // Archives are the pipeline's own route; the rest no route is made for.
    const char* const kUnread[] = {"zip", "wpd", "bin", "mp4", ".txt", "TXT"};
    // ".txt" and "TXT" must be absent because the list holds bare lower-case suffixes, so a caller
    // has to normalise before looking one up.
    for (const char* suffix : kUnread) {
        EXPECT_FALSE(suffixes.contains(suffix)) << suffix;
    }
    // removeDuplicates returns how many entries it removed, so zero means the list had no repeats.
    EXPECT_EQ(suffixes.removeDuplicates(), 0);
    // Every member is one a route recognises.
    for (const QString& suffix : suffixes) {
        // Each suffix must be claimed by at least one predicate; otherwise the list would promise
        // a format that has no route.
        const CFileClassifier doc("/nowhere/x", suffix, 100);
        EXPECT_TRUE(doc.IsOfficeType() || doc.IsSpecialType() || doc.IsEbookType() ||
                    IsImageSuffix(suffix) || IsTextExt(suffix))
            << suffix.toStdString();
    }
}

}  // namespace
