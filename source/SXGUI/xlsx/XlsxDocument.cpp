// Writing a workbook through libxlsxwriter; see the header.
#include "xlsx/XlsxDocument.h"

#include <xlsxwriter.h>

#include <cstdio>

#include <QFile>
#include <QTemporaryFile>

#include "log/Logger.h"

namespace {

// Builds a workbook under a reserved temporary name and gives it the target's name as the last
// step of Save. The constructor opens the workbook; AddSheet must succeed before rows, columns or
// cells are set, and the handles from AddFormat are indexes into m_formats. Errors go through
// Fail, whose flag is never reset, so one failed step makes a later Save give up the whole
// workbook. Discard is the common clean-up for a failed Save and for destruction.
uint8_t KitAlign(XlsxFormat::HAlign align) {
    switch (align) {
        case XlsxFormat::HLeft:
            return LXW_ALIGN_LEFT;
        case XlsxFormat::HCenter:
            return LXW_ALIGN_CENTER;
        case XlsxFormat::HRight:
            return LXW_ALIGN_RIGHT;
        default:
            return LXW_ALIGN_NONE;
    }
}

// Reserves a fresh name beside path (0600); empty when the folder takes none.
QString ReserveTempFile(const QString& path) {
    QTemporaryFile temp(path + QStringLiteral(".XXXXXX"));
    // The file has to outlive this local object: only its name is handed on, and the kit opens it
    // again by that name.
    temp.setAutoRemove(false);
    return temp.open() ? temp.fileName() : QString();
}

}  // namespace

CXlsxDocument::CXlsxDocument(const QString& path) : m_path(path) {
    m_tempPath = ReserveTempFile(path);
    if (m_tempPath.isEmpty()) {
        Fail(QStringLiteral("cannot create a file beside %1").arg(path), 0);
        return;
    }
    // Constant memory: a row goes to the kit's temporary file once the next begins.
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    m_workbook = workbook_new_opt(QFile::encodeName(m_tempPath).constData(), &options);
    // The reserved file stays on disk here; Discard removes it, from Save or from the destructor.
    if (m_workbook == nullptr) {
        Fail(QStringLiteral("cannot start the workbook %1").arg(path), 0);
    }
}

// After a successful Save both the workbook pointer and the temporary path are cleared, so this
// does nothing.
CXlsxDocument::~CXlsxDocument() {
    Discard();
}

// Frees the workbook without writing it, then deletes the temporary file. Each member is cleared
// once released, so repeated calls are harmless.
void CXlsxDocument::Discard() {
    if (m_workbook != nullptr) {
        lxw_workbook_free(m_workbook);
        m_workbook = nullptr;
    }
    if (!m_tempPath.isEmpty()) {
        QFile::remove(m_tempPath);
        m_tempPath.clear();
    }
}

// Returns false in every case, so callers can write "ok || Fail(...)". Just the first error is
// kept and logged, as later ones tend to follow from it. Code 0 means the kit gave no reason;
// otherwise its text is appended, as in "row 3: <reason>".
bool CXlsxDocument::Fail(const QString& what, int code) {
    m_failed = true;
    if (m_error.isEmpty()) {
        m_error = code != 0
                      ? QStringLiteral("%1: %2").arg(
                            what, QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(code))))
                      : what;
        SX_LOG(QStringLiteral("Workbook: ") + m_error);
    }
    return false;
}

// Values are held as UTF-8 until Save applies them; setting a name again replaces its value.
void CXlsxDocument::SetDocumentProperty(const QString& name, const QString& value) {
    static const char* const kNames[] = {"title",    "creator", "company",    "category",
                                         "keywords", "subject", "description"};
    for (const char* known : kNames) {
        if (name == QLatin1String(known)) {
            m_properties.insert(name, value.toUtf8());
        }
    }
}

void CXlsxDocument::ApplyProperties() {
    if (m_properties.isEmpty()) {
        return;
    }
    // The kit copies the texts; the byte arrays live until the call returns.
    auto text = [this](const char* name) {
        // The pointer leads into m_properties, which must not change before
        // workbook_set_properties returns. A name that was not set gives null, which leaves that
        // property out.
        const auto found = m_properties.constFind(QLatin1String(name));
        return found == m_properties.constEnd() ? nullptr : const_cast<char*>(found->constData());
    };
    lxw_doc_properties properties = {};
    properties.title = text("title");
    properties.author = text("creator");
    properties.company = text("company");
    properties.category = text("category");
    properties.keywords = text("keywords");
    properties.subject = text("subject");
    properties.comments = text("description");
    const lxw_error error = workbook_set_properties(m_workbook, &properties);
    if (error != LXW_NO_ERROR) {
        Fail(QStringLiteral("document properties"), error);
    }
}

// The workbook owns the format; m_formats merely borrows the pointer, and the returned handle is
// its index: the first format gets 0, the second 1.
int CXlsxDocument::AddFormat(const XlsxFormat& format) {
    if (m_workbook == nullptr) {
        return -1;
    }
    lxw_format* made = workbook_add_format(m_workbook);
    if (!format.fontName.isEmpty()) {
        format_set_font_name(made, format.fontName.toUtf8().constData());
    }
    if (format.fontSize > 0) {
        format_set_font_size(made, format.fontSize);
    }
    if (format.bold) {
        format_set_bold(made);
    }
    if (format.black) {
        format_set_font_color(made, LXW_COLOR_BLACK);
    }
    if (format.horizontal != XlsxFormat::HDefault) {
        format_set_align(made, KitAlign(format.horizontal));
    }
    // The kit keeps horizontal and vertical alignment apart, so this second call does not undo the
    // first.
    if (format.verticalCenter) {
        format_set_align(made, LXW_ALIGN_VERTICAL_CENTER);
    }
    m_formats.append(made);
    return m_formats.size() - 1;
}

// A handle out of range, such as the default -1, gives null, which the kit takes as no format.
lxw_format* CXlsxDocument::Format(int handle) const {
    return handle >= 0 && handle < m_formats.size() ? m_formats[handle] : nullptr;
}

// Without a workbook it returns false and adds no error, since the constructor or an earlier Save
// has already settled the outcome.
bool CXlsxDocument::AddSheet(const QString& name) {
    if (m_workbook == nullptr) {
        return false;
    }
    m_sheet = workbook_add_worksheet(m_workbook, name.toUtf8().constData());
    // The kit refuses a name that is too long, already used or has forbidden characters. m_sheet
    // is then null, so later cells fail too instead of landing on the previous sheet.
    if (m_sheet == nullptr) {
        return Fail(QStringLiteral("cannot add the sheet %1").arg(name), 0);
    }
    worksheet_activate(m_sheet);
    return true;
}

bool CXlsxDocument::SetRowHeight(int row, double height, int format) {
    if (m_sheet == nullptr || row < 1) {
        return Fail(QStringLiteral("no sheet or no row %1").arg(row), 0);
    }
    // Rows count from 1 here and from 0 in the kit: row 1 becomes 0. Heights and cells must follow
    // one ascending row order, because earlier rows have already left memory.
    const lxw_error error = worksheet_set_row(m_sheet, row - 1, height, Format(format));
    return error == LXW_NO_ERROR || Fail(QStringLiteral("row %1").arg(row), error);
}

bool CXlsxDocument::SetColumnWidth(int column, double width) {
    if (m_sheet == nullptr || column < 1) {
        return Fail(QStringLiteral("no sheet or no column %1").arg(column), 0);
    }
    const auto col = static_cast<lxw_col_t>(column - 1);
    // First and last column are the same, so one column is changed: column 3 becomes the range 2
    // to 2.
    const lxw_error error = worksheet_set_column(m_sheet, col, col, width, nullptr);
    return error == LXW_NO_ERROR || Fail(QStringLiteral("column %1").arg(column), error);
}

// The kit turns the reference into indexes from 0: "E5000" becomes row 4999, column 4. A text
// beyond the cell limit of 32767 characters is an error, and that alone makes Save fail. An empty
// text without a format writes nothing.
bool CXlsxDocument::Write(const QString& cell, const QString& text, int format) {
    const QByteArray ref = cell.toLatin1();
    if (m_sheet == nullptr || ref.isEmpty()) {
        return Fail(QStringLiteral("no sheet or no cell %1").arg(cell), 0);
    }
    const lxw_error error = worksheet_write_string(m_sheet, lxw_name_to_row(ref.constData()),
                                                   lxw_name_to_col(ref.constData()),
                                                   text.toUtf8().constData(), Format(format));
    return error == LXW_NO_ERROR || Fail(QStringLiteral("cell %1").arg(cell), error);
}

bool CXlsxDocument::Save() {
    if (m_workbook == nullptr || m_failed) {
        Discard();
        return false;
    }
    // Must come before the close, which is what writes the properties into the file.
    ApplyProperties();
    // The kit frees the workbook whatever close returns.
    const lxw_error error = workbook_close(m_workbook);
    // Cleared at once, or Discard would free the workbook a second time.
    m_workbook = nullptr;
    // m_failed is tested again because ApplyProperties may have just set it; its message then
    // stays, as Fail keeps the first.
    if (error != LXW_NO_ERROR || m_failed) {
        Fail(QStringLiteral("cannot write %1").arg(m_path), error);
        Discard();
        return false;
    }
    // Both names are in one folder, so the rename replaces an existing target in a single step.
    if (std::rename(QFile::encodeName(m_tempPath).constData(),
                    QFile::encodeName(m_path).constData()) != 0) {
        Fail(QStringLiteral("cannot replace %1").arg(m_path), 0);
        Discard();
        return false;
    }
    // The temporary name no longer belongs to this object, so the destructor must not delete it.
    m_tempPath.clear();
    return true;
}
