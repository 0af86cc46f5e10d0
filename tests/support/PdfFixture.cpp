// Small PDFs written by the tests (see PdfFixture.h). Layout: objects 1-5 are the
// catalog, the page tree, the page, its font and its content; object 6 is an
// unused stream holding the hole; then the cross-reference table and trailer.
#include "PdfFixture.h"

#include <QFile>

namespace sxtest {

namespace {

// Writes PDFs whose byte offsets are worked out before anything reaches the disk. Objects() builds
// the text up to the hole and the cross-reference entries, and WritePdfWithFont() writes that
// text, seeks over the hole and adds the tail.
constexpr char kHelvetica[] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// Object 6 is left open inside its stream: the caller must add holeBytes bytes and then close it.
QByteArray Objects(const QByteArray& content, qint64 holeBytes, const QByteArray& font,
                   QByteArray& xref) {
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 "
        "R >> >> /Contents 5 0 R >>",
        font,
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream",
        "<< /Length " + QByteArray::number(holeBytes) + " >>\nstream\n"};
    QByteArray head = "%PDF-1.4\n";
    // Seven entries: the free entry 0 and the six objects. Each must be exactly 20 bytes, hence
    // the space before the newline.
    xref = "xref\n0 7\n0000000000 65535 f \n";
    for (int i = 0; i < 6; ++i) {
        // The offset is taken before the object is appended: object 1 follows the 9-byte header,
        // so its entry starts 0000000009.
        xref += QByteArray::number(head.size()).rightJustified(10, '0') + " 00000 n \n";
        head += QByteArray::number(i + 1) + " 0 obj\n" + objects[i];
        if (i < 5) {
            head += "\nendobj\n";
        }
    }
    return head;
}

}  // namespace

bool WritePdfWithFont(const QString& path, const QByteArray& content, const QByteArray& font,
                      qint64 holeBytes) {
    QByteArray xref;
    const QByteArray head = Objects(content, holeBytes, font, xref);
    // With a head of 600 bytes and a hole of 1000, the tail starts at 1600 and, after its 18
    // closing bytes, the table at 1618.
    const qint64 tailOffset = head.size() + holeBytes;
    QByteArray tail = "\nendstream\nendobj\n";
    const qint64 xrefOffset = tailOffset + tail.size();
    tail += xref + "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n" +
            QByteArray::number(xrefOffset) + "\n%%EOF\n";
    QFile file(path);
    // Writing after a seek beyond the end leaves a gap that reads as zeros.
    return file.open(QIODevice::WriteOnly) && file.write(head) == head.size() &&
           file.seek(tailOffset) && file.write(tail) == tail.size();
}

bool WritePdf(const QString& path, const QByteArray& content, qint64 holeBytes) {
    return WritePdfWithFont(path, content, kHelvetica, holeBytes);
}

bool WriteHollowPdf(const QString& path, qint64 size) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4\n") == 9 && file.resize(size);
}

}  // namespace sxtest
