// Small PDFs written by the tests: one page drawn by a content stream, optionally
// grown by a sparse hole (the stream of an unused object that poppler steps over
// by its length) to a size that a reader taking the whole file in would hold in
// memory, or a header followed by nothing but a hole, which poppler can only
// rebuild by scanning all of it.
#pragma once

#include <QByteArray>
#include <QString>

namespace sxtest {

// A one-page Letter PDF whose page is drawn by content (PDF operators, Helvetica
// as /F1), grown to holeBytes more by a sparse hole when holeBytes > 0.
bool WritePdf(const QString& path, const QByteArray& content, qint64 holeBytes = 0);
// The same page with font (a font dictionary, written as it stands) as /F1.
bool WritePdfWithFont(const QString& path, const QByteArray& content, const QByteArray& font,
                      qint64 holeBytes = 0);
// "%PDF-1.4" and then a sparse hole up to size bytes: no cross-reference table.
bool WriteHollowPdf(const QString& path, qint64 size);

}  // namespace sxtest
