// libPdfCore over poppler: the text of a LibreOffice-made PDF (pages joined by
// "\r\n\r\n", cut on a character boundary at the buffer's capacity), no text for a
// PDF without any and for damaged files, page images as PNG with the array
// cleared before each render, and a sparse gigabyte PDF read without holding it in
// memory.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <cstring>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "PdfCore.h"
#include "PdfFixture.h"
#include "PeakMemory.h"
#include "TestEnvironment.h"

namespace {

// The sample has two pages of text, the shapes file one page without any. SX_FORMAT_FIXTURES must
// expand to a string literal, because the file name is joined to it by literal concatenation.
const char* const kSample = SX_FORMAT_FIXTURES "/sample.pdf";
const char* const kShapes = SX_FORMAT_FIXTURES "/shapes.pdf";

// The buffer is zero-filled and 16 bytes longer than the capacity (6 MiB by default), so a nonzero
// byte at index capacity betrays an overrun. A zero or negative result becomes an empty string, so
// callers can't tell "no text" from a failure here.
std::string PdfText(const char* path, int capacity = 6291456) {
    std::vector<char> buffer(size_t(capacity) + 16, '\0');
    const int32_t written = GetPdfText(path, buffer.data(), capacity);
    EXPECT_LE(written, capacity);
    EXPECT_EQ(buffer[size_t(capacity)], '\0') << "wrote past the capacity";
    return written > 0 ? std::string(buffer.data(), size_t(written)) : std::string();
}

bool IsUtf8(const std::string& text) {
    // Invalid bytes decode to U+FFFD, which encodes back as EF BF BD, so half a character at the
    // end makes the two sides differ.
    return QString::fromUtf8(text.c_str()).toUtf8() == text.c_str();
}

TEST(PdfCoreTest, TextOfEveryPageJoinedByTheSeparator) {
    const std::string text = PdfText(kSample);
    const size_t separator = text.find("\r\n\r\n");
    ASSERT_NE(separator, std::string::npos) << text;
    EXPECT_NE(text.find("serlixpdfword"), std::string::npos);
    EXPECT_NE(text.find("quarterly lighthouse report"), std::string::npos);
    EXPECT_NE(text.find("中文搜索测试文档"), std::string::npos);
    EXPECT_EQ(text.find('\f'), std::string::npos) << "no form feed at page ends";
    EXPECT_LT(text.find("serlixpdfword"), separator);
    EXPECT_GT(text.find("pagetwo closes the document"), separator);
    // The search resumes four bytes on, past the separator just found, so one written after the
    // last page would fail here too.
    EXPECT_EQ(text.find("\r\n\r\n", separator + 4), std::string::npos)
        << "two pages, one separator";
}

TEST(PdfCoreTest, CutAtTheCapacityNeverSplitsACharacter) {
    const std::string whole = PdfText(kSample);
    // The loop runs two past the full length, so capacities larger than the text are covered as
    // well.
    for (int capacity = 1; capacity <= int(whole.size()) + 2; ++capacity) {
        const std::string cut = PdfText(kSample, capacity);
        ASSERT_LE(cut.size(), size_t(capacity));
        ASSERT_EQ(whole.compare(0, cut.size(), cut), 0) << capacity;
        ASSERT_TRUE(IsUtf8(cut)) << capacity;
        // A UTF-8 character has at most four bytes, so backing up to a boundary loses at most
        // three: at capacity 10 at least 7 bytes must come back.
        ASSERT_GE(cut.size() + 3, std::min(whole.size(), size_t(capacity))) << capacity;
    }
}

TEST(PdfCoreTest, NoTextGivesZero) {
    const QString dir = sxtest::MakeTempDir("pdf");
    sxtest::WriteFile(dir + "/junk.pdf", "%PDF-1.4\nthis is no pdf");
    QFile sample(QString::fromUtf8(kSample));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    // The first third has a valid beginning but lacks the end of the file, where a PDF reader
    // looks for the cross-reference offset.
    sxtest::WriteFile(dir + "/cut.pdf", sample.read(sample.size() / 3));
    char buffer[64] = {};
    for (const QString& path :
         {QString::fromUtf8(kShapes), dir + "/junk.pdf", dir + "/cut.pdf", dir + "/missing.pdf"}) {
        EXPECT_LE(GetPdfText(path.toUtf8().constData(), buffer, sizeof(buffer)), 0)
            << path.toStdString();
    }
    EXPECT_EQ(GetPdfText(nullptr, buffer, sizeof(buffer)), 0);
    EXPECT_EQ(GetPdfText(kSample, nullptr, 10), 0);
    EXPECT_EQ(GetPdfText(kSample, buffer, 0), 0);
}

uint32_t BigEndian(const QByteArray& bytes, int offset) {
    // Unsigned bytes avoid sign extension, and the cast before the shift keeps a first byte of
    // 0x80 or more from overflowing int. The bytes 00 00 04 D8 give 4 * 256 + 216 = 1240.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData() + offset);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

TEST(PdfCoreTest, PagesRenderAsPngAndTheArrayIsClearedFirst) {
    void* document = OpenPdf(kShapes);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(GetPdfPageCount(document), 1);
    QByteArray image("stale image of an earlier page");
    GetPdfPageImage(document, 0, &image);
    ASSERT_TRUE(image.startsWith("\x89PNG\r\n\x1a\n"));
    // A4 at 150 dpi: 1240 x 1754 pixels.
    EXPECT_NEAR(BigEndian(image, 16), 1240u, 2u);
    // A PNG has an 8-byte signature, then the IHDR chunk's length and type of 4 bytes each, so the
    // width is at offset 16 and the height at 20.
    EXPECT_NEAR(BigEndian(image, 20), 1754u, 2u);
    EXPECT_TRUE(image.endsWith(QByteArray("IEND\xae\x42\x60\x82", 8)));

    // Page numbers start at 0, so 1 is past the end of this one-page file. The array still holds
    // the first page's PNG, which makes an empty result proof of the clearing.
    GetPdfPageImage(document, 1, &image);
    EXPECT_TRUE(image.isEmpty()) << "a page that cannot be rendered leaves the array empty";
    GetPdfPageImage(document, -1, &image);
    EXPECT_TRUE(image.isEmpty());
    ClosePdf(document);
}

TEST(PdfCoreTest, OpenFailsOnWhatIsNoPdf) {
    const QString dir = sxtest::MakeTempDir("open");
    sxtest::WriteFile(dir + "/junk.pdf", "not a pdf");
    EXPECT_EQ(OpenPdf((dir + "/junk.pdf").toUtf8().constData()), nullptr);
    EXPECT_EQ(OpenPdf((dir + "/missing.pdf").toUtf8().constData()), nullptr);
    EXPECT_EQ(OpenPdf(nullptr), nullptr);
    EXPECT_LT(GetPdfPageCount(nullptr), 1);
    // The old content shows that the array is cleared even when there is no document to render
    // from.
    QByteArray image("old");
    GetPdfPageImage(nullptr, 0, &image);
    EXPECT_TRUE(image.isEmpty());
    ClosePdf(nullptr);

    void* document = OpenPdf(kSample);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(GetPdfPageCount(document), 2);
    ClosePdf(document);
}

TEST(PdfCoreTest, ASparseGigabytePdfIsReadWithoutHoldingItInMemory) {
    SX_RUN_IN_OWN_PROCESS();  // the peak memory is the whole process's
    const QString path = sxtest::MakeTempDir("sparse") + "/sparse.pdf";
    // Grown to 1 GiB by a hole that poppler steps over: it opens at once when read
    // from its file, while a reader taking the whole file in would hold a gigabyte.
    ASSERT_TRUE(
        sxtest::WritePdf(path, "BT /F1 24 Tf 72 700 Td (sparsewords) Tj ET", qint64(1) << 30));
    // Guards the measurement: with a small file the memory limit below would prove nothing.
    ASSERT_GT(QFile(path).size(), qint64(1) << 29);
    EXPECT_NE(PdfText(path.toUtf8().constData()).find("sparsewords"), std::string::npos);
    void* document = OpenPdf(path.toUtf8().constData());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(GetPdfPageCount(document), 1);
    QByteArray image;
    GetPdfPageImage(document, 0, &image);
    EXPECT_TRUE(image.startsWith("\x89PNG"));
    ClosePdf(document);
    // The peak is read last, so it covers both the text extraction and the rendering.
    const qint64 peakMb = sxtest::PeakResidentMb();
    EXPECT_GT(peakMb, 0);
    EXPECT_LT(peakMb, 300);
}

}  // namespace
