// The export's workbook; see the header for its layout.
#include "window/ExportWriter.h"

#include <QCoreApplication>
#include <iterator>

#include "core/AppPath.h"
#include "filetypes/FileIconHelper.h"
#include "filetypes/ListTexts.h"
#include "window/FileTime.h"
#include "window/ResultLookup.h"
#include "xlsx/XlsxDocument.h"

namespace {

// Turns a list of hits into a finished workbook in one pass. Write opens the book, sets its
// properties, registers three cell formats, adds the sheet with its header and then one row per
// hit that can be resolved; Save comes last. The formats are passed on as the numbers the book
// gave them. The caller's cancel flag is read between hits and once more before Save, and any
// early return leaves the book unsaved.
constexpr char kSheetName[] = "Matched Files";
constexpr char kFontName[] = "Segoe UI";
constexpr double kHeaderFontSize = 12;
constexpr double kHeaderHeight = 20;

struct Column {
    const char* letter;
    double width;
    int titleId;
};
// The order counts: widths are set by position, the titles by letter, and the texts in WriteHit
// follow the same order. The last column is the one that gets the size format.
const Column kColumns[] = {
    {"A", 60, 1003}, {"B", 30, 1006}, {"C", 60, 1004}, {"D", 30, 1005}, {"E", 20, 1007}};

XlsxFormat CellFormat(XlsxFormat::HAlign horizontal) {
    XlsxFormat format;
    format.fontName = QString::fromLatin1(kFontName);
    format.horizontal = horizontal;
    format.verticalCenter = true;
    return format;
}

QString Cell(const char* letter, int row) {
    return QLatin1String(letter) + QString::number(row);
}

// name and folder of a path at its last separator.
void SplitPath(const QString& path, QString& name, QString& folder) {
    // Without a separator cut is -1, so the whole path is the name and the folder is empty. "/a"
    // gives the name "a" and an empty folder too.
    const int cut = path.lastIndexOf(QLatin1Char('/'));
    name = path.mid(cut + 1);
    folder = cut >= 0 ? path.left(cut) : QString();
}

}  // namespace

// Both references are kept, so the lookup and the flag must outlive the writer.
CExportWriter::CExportWriter(IResultLookup& lookup, const std::atomic<bool>& cancel)
    : m_lookup(lookup), m_cancel(cancel) {}

bool CExportWriter::Write(const QString& path, const QString& pattern,
                          const QList<CSearchHit>& hits) {
    // Reset before anything can fail, so Rows does not report an earlier run.
    m_rows = 0;
    CXlsxDocument book(path);
    if (!book.IsOpen()) {
        return false;
    }
    SetProperties(book, path, pattern);
    const Formats formats = AddFormats(book);
    // The header is written only once there is a sheet to hold it.
    if (!book.AddSheet(QString::fromLatin1(kSheetName)) || !WriteHeader(book, formats)) {
        return false;
    }
    for (const CSearchHit& hit : hits) {
        if (m_cancel.load()) {
            return false;
        }
        // Row 1 is the header, so the first hit goes to 0 + 2 = 2. A hit without a path does not
        // raise m_rows, and the next one takes the same row.
        if (WriteHit(book, formats, hit, m_rows + 2)) {
            ++m_rows;
        }
    }
    // Read again because the flag may be set during the last hit, or the list may be empty and the
    // loop never look at it.
    return !m_cancel.load() && book.Save();
}

CExportWriter::Formats CExportWriter::AddFormats(CXlsxDocument& book) {
    XlsxFormat header = CellFormat(XlsxFormat::HCenter);
    header.fontSize = kHeaderFontSize;
    header.bold = true;
    header.black = true;
    // Braces are evaluated from left to right, matching the members header, text and size.
    return {book.AddFormat(header), book.AddFormat(CellFormat(XlsxFormat::HLeft)),
            book.AddFormat(CellFormat(XlsxFormat::HRight))};
}

void CExportWriter::SetProperties(CXlsxDocument& book, const QString& path,
                                  const QString& pattern) {
    const QString about = QStringLiteral("File list for '%1'").arg(pattern);
    book.SetDocumentProperty(QStringLiteral("title"), path);
    book.SetDocumentProperty(QStringLiteral("creator"), QCoreApplication::applicationName());
    book.SetDocumentProperty(QStringLiteral("company"), QCoreApplication::organizationName());
    book.SetDocumentProperty(QStringLiteral("category"), pattern);
    book.SetDocumentProperty(QStringLiteral("keywords"), pattern);
    book.SetDocumentProperty(QStringLiteral("subject"), about);
    book.SetDocumentProperty(QStringLiteral("description"), about);
}

bool CExportWriter::WriteHeader(CXlsxDocument& book, const Formats& formats) {
    bool written = book.SetRowHeight(1, kHeaderHeight, formats.header);
    int column = 1;
    for (const Column& c : kColumns) {
        // The call stands left of &&, so the remaining columns are still set after one has failed.
        written = book.SetColumnWidth(column++, c.width) && written;
    }
    for (const Column& c : kColumns) {
        written = book.Write(Cell(c.letter, 1), ListText(c.titleId), formats.header) && written;
    }
    return written;
}

bool CExportWriter::WriteHit(CXlsxDocument& book, const Formats& formats, const CSearchHit& hit,
                             int row) {
    // The hit carries its library's number in extra; the lookups below need it along with the file
    // id.
    const uint library = static_cast<uint>(hit.extra);
    QString path;
    if (!m_lookup.GetFilePath(hit.fileId, path, true, library)) {
        return false;
    }
    // Preset to 0 because the results of the two lookups are not checked.
    qint64 size = 0;
    qint64 time = 0;
    m_lookup.GetFileSize(hit.fileId, size, library);
    m_lookup.GetModifyTime(hit.fileId, time, library);
    QString name;
    QString folder;
    qint64 rootId = 0;
    QString rootPath;
    if (m_lookup.GetRootContainer(hit.fileId, rootId, rootPath, library)) {
        QString archive;
        SplitPath(rootPath, archive, folder);
        // For "/data/a.zip/x/b.txt" in the archive "/data/a.zip" the folder is "/data" and the
        // name "a.zip/x/b.txt". The added slash keeps "/data" from matching "/database"; a path
        // outside the folder is shown whole.
        name = path.startsWith(folder + QLatin1Char('/')) ? path.mid(folder.size() + 1) : path;
    } else {
        SplitPath(path, name, folder);
    }
    const QString texts[] = {name, FormatFileTime(time), folder, QString(GetFileTypeName(path)),
                             formatByteSize(size)};
    // A cell that fails marks the workbook failed: Save then reports it.
    const int last = static_cast<int>(std::size(kColumns)) - 1;
    for (int i = 0; i <= last; ++i) {
        book.Write(Cell(kColumns[i].letter, row), texts[i],
                   i == last ? formats.size : formats.text);
    }
    return true;
}
