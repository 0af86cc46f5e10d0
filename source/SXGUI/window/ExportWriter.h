// Writes the hits of a search to an .xlsx workbook, the result list's export,
// without any widget: the list's dialog runs it on a worker thread, the
// benchmark and the tests call it directly.
//
// The workbook (through CXlsxDocument, so every cell is a literal string and the
// target is replaced only by a complete workbook):
//   properties  title = the target's path, creator = the application name,
//               company = the organisation name, category = keywords = the
//               pattern, subject = description = "File list for '<pattern>'"
//   sheet       one worksheet "Matched Files", selected
//   row 1       height 20; A..E the titles of the list's columns 0..4 (texts
//               1003, 1006, 1004, 1005, 1007), "Segoe UI" 12 bold black, centred
//   widths      A 60, B 30, C 60, D 30, E 20
//   rows 2..    one per hit whose path is found, in the order given, without
//               gaps: A name, B modification time, C folder, D type name, E size
//               (A..D left, E right, "Segoe UI", vertically centred). A member of
//               an archive has as A its path after the outermost archive's folder
//               (the archive's name, then its place inside) and as C that folder.
//               A time or size that cannot be found is 0.
//
// Worker thread or any one thread; the lookup must answer on it. The cancel flag
// is read before every hit.
#pragma once

#include <QList>
#include <QString>
#include <atomic>

#include "search/SearchHit.h"

class CXlsxDocument;
class IResultLookup;

class CExportWriter {
public:
    CExportWriter(IResultLookup& lookup, const std::atomic<bool>& cancel);

    // True when the whole workbook was written and now is path; false when it was
    // cancelled or could not be written (an existing file at path then stays).
    bool Write(const QString& path, const QString& pattern, const QList<CSearchHit>& hits);
    // The data rows of the last Write.
    int Rows() const { return m_rows; }

private:
    struct Formats {
        int header;
        int text;
        int size;
    };

    static Formats AddFormats(CXlsxDocument& book);
    static void SetProperties(CXlsxDocument& book, const QString& path, const QString& pattern);
    static bool WriteHeader(CXlsxDocument& book, const Formats& formats);
    // Whether the hit's path was found (and its row written).
    bool WriteHit(CXlsxDocument& book, const Formats& formats, const CSearchHit& hit, int row);

    IResultLookup& m_lookup;
    const std::atomic<bool>& m_cancel;
    int m_rows = 0;
};
