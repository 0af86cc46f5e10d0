// Binary Excel record walker (format in ExcelBinaryReader.h). One call, one thread.
#include "ExcelBinaryReader.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "Charset.h"
#include "LittleEndian.h"
#include "Ole2Storage.h"
#include "SheetNumbers.h"
#include "TextBuilder.h"

using namespace officetext;

namespace {

// The record stream of a workbook is walked once from front to back and turned into text a sheet
// at a time. NextRecord cuts the stream into records, OnRecord routes them by type and by the
// innermost open substream, and the cell handlers store finished strings through SetCell. EndSheet
// then lays out the stored rows and notes and empties both for the next sheet. Shared strings,
// code page and version are looked up at the moment a cell is read, so the records that set them
// must come earlier in the stream than the cells that need them.
enum : uint16_t {
    kBof = 0x0809,
    kEof = 0x000A,
    kContinue = 0x003C,
    kFilePass = 0x002F,
    kCodePage = 0x0042,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kLabel = 0x0204,
    kRString = 0x00D6,
    kNumber = 0x0203,
    kRk = 0x027E,
    kMulRk = 0x00BD,
    kBoolErr = 0x0205,
    kFormula = 0x0006,
    kString = 0x0207,
    kTxo = 0x01B6,
};
constexpr uint16_t kWorksheet = 0x0010;
constexpr uint16_t kBiff8 = 0x0600;
// SetCell drops cells from this column on, which also bounds how many empty cells EndSheet writes
// in front of a far-off cell.
constexpr size_t kMaxColumns = 16384;

// One record with the CONTINUE records that follow it.
struct Record {
    uint16_t type = 0;
    // The record's own data comes first, then one view per CONTINUE. The views point into the
    // walked stream, which must outlive the record.
    std::vector<std::string_view> parts;
};

// Moves `at` past the record and its CONTINUE records. A header or data running beyond the stream
// gives false and leaves `at` where it was, which ends the walk.
bool NextRecord(std::string_view stream, size_t& at, Record& record) {
    uint16_t type = 0, length = 0;
    if (!ReadU16(stream, at, type) || !ReadU16(stream, at + 2, length) ||
        !InBounds(stream.size(), at + 4, length)) {
        return false;
    }
    record.type = type;
    record.parts.assign(1, stream.substr(at + 4, length));
    at += 4 + size_t(length);
    // `type` is reused to peek at the next header, so record.type has to be set before this loop.
    // When the next record is no CONTINUE, `at` stays on it for the next call.
    while (ReadU16(stream, at, type) && type == kContinue && ReadU16(stream, at + 2, length) &&
           InBounds(stream.size(), at + 4, length)) {
        record.parts.push_back(stream.substr(at + 4, length));
        at += 4 + size_t(length);
    }
    return true;
}

// Reads across a record and its CONTINUE parts.
class CPartCursor {
public:
    explicit CPartCursor(const std::vector<std::string_view>& parts, size_t part = 0)
        : m_parts(parts), m_part(part) {}

    bool Byte(uint8_t& value) {
        // A loop rather than a single test, because a CONTINUE may be empty. Crossing into a part
        // here consumes no flags byte; that happens in Chars, when the characters themselves are
        // split.
        while (m_part < m_parts.size() && m_at >= m_parts[m_part].size()) {
            NextPart();
        }
        if (m_part >= m_parts.size()) {
            return false;
        }
        value = static_cast<uint8_t>(m_parts[m_part][m_at++]);
        return true;
    }
    bool U16(uint16_t& value) {
        uint8_t lo = 0, hi = 0;
        if (!Byte(lo) || !Byte(hi)) {
            return false;
        }
        value = static_cast<uint16_t>(lo | (hi << 8));
        return true;
    }
    bool U32(uint32_t& value) {
        uint16_t lo = 0, hi = 0;
        if (!U16(lo) || !U16(hi)) {
            return false;
        }
        value = lo | (uint32_t(hi) << 16);
        return true;
    }
    // Goes byte by byte so that it can cross parts. The count comes from the file and may be huge,
    // but the walk ends with false at the last byte present.
    bool Skip(size_t count) {
        for (uint8_t ignored = 0; count > 0; --count) {
            if (!Byte(ignored)) {
                return false;
            }
        }
        return true;
    }
    // cch characters, 8-bit (Latin-1) or UTF-16LE; a new part repeats the flags byte.
    bool Chars(size_t cch, bool wide, std::string& out) {
        while (cch > 0) {
            if (m_part >= m_parts.size()) {
                return false;
            }
            // The width can change at this point: a string of 10 characters may have 6 stored as
            // 8-bit in one part and the other 4 as UTF-16LE in the next.
            if (m_at >= m_parts[m_part].size()) {
                uint8_t flags = 0;
                NextPart();
                if (!Byte(flags)) {
                    return false;
                }
                wide = (flags & 0x01) != 0;
                continue;
            }
            const std::string_view part = m_parts[m_part];
            const size_t width = wide ? 2 : 1;
            // Whole characters left in this part: 9 bytes hold 4 wide ones. The byte then left
            // over gives n = 0, and without the return below the loop would not end.
            const size_t n = std::min(cch, (part.size() - m_at) / width);
            if (n == 0) {
                return false;
            }
            if (wide) {
                AppendUtf16Le(part.data() + m_at, n * 2, out);
            } else {
                for (size_t i = 0; i < n; ++i) {
                    // Latin-1 values equal the first 256 Unicode code points. The cast keeps a
                    // byte such as 0xE9 from turning negative where char is signed.
                    AppendCodePoint(uint8_t(part[m_at + i]), out);
                }
            }
            m_at += n * width;
            cch -= n;
        }
        return true;
    }

private:
    void NextPart() {
        ++m_part;
        m_at = 0;
    }
    // A reference, so the caller's vector must outlive the cursor.
    const std::vector<std::string_view>& m_parts;
    size_t m_part;
    size_t m_at = 0;
};

// A BIFF8 unicode string: [cch][flags][runs?][ext?][chars][rich runs][ext data].
bool ReadUnicodeString(CPartCursor& cursor, bool longCount, std::string& out) {
    uint16_t cch16 = 0;
    uint8_t cch8 = 0, flags = 0;
    size_t cch = 0;
    if (longCount) {
        if (!cursor.U16(cch16)) {
            return false;
        }
        cch = cch16;
    } else {
        if (!cursor.Byte(cch8)) {
            return false;
        }
        cch = cch8;
    }
    if (!cursor.Byte(flags)) {
        return false;
    }
    uint16_t runs = 0;
    uint32_t extSize = 0;
    if ((flags & 0x08) && !cursor.U16(runs)) {
        return false;
    }
    if ((flags & 0x04) && !cursor.U32(extSize)) {
        return false;
    }
    // Formatting runs (4 bytes each, so 3 runs skip 12) and extension data must be passed over, or
    // the next string of a table would start at the wrong byte. When skipping fails, `out` already
    // holds the characters.
    return cursor.Chars(cch, (flags & 0x01) != 0, out) && cursor.Skip(size_t(runs) * 4) &&
           cursor.Skip(extSize);
}

// Keeps the strings in file order, since cells refer to them by index. A string that cannot be
// read whole ends the table, because the start of the next one is then unknown; cells with a later
// index are left out.
std::vector<std::string> ReadSst(const Record& record) {
    std::vector<std::string> strings;
    CPartCursor cursor(record.parts);
    uint32_t total = 0, unique = 0;
    if (!cursor.U32(total) || !cursor.U32(unique)) {
        return strings;
    }
    size_t size = 0;
    for (const auto& part : record.parts) {
        size += part.size();
    }
    // The count is taken from the file, so the record's real size caps the reservation: 3000 bytes
    // reserve room for at most 1000 strings.
    strings.reserve(std::min<size_t>(unique, size / 3));  // a string takes at least 3 bytes
    for (uint32_t i = 0; i < unique; ++i) {
        std::string text;
        if (!ReadUnicodeString(cursor, true, text)) {
            break;
        }
        strings.push_back(std::move(text));
    }
    return strings;
}

std::string BoolErrText(uint8_t value, bool isError) {
    if (!isError) {
        return value ? "TRUE" : "FALSE";
    }
    return CellErrorText(value);
}

// Walks the workbook stream and lays out each worksheet when it ends.
class CWorkbookWalker {
public:
    explicit CWorkbookWalker(const OfficeTextOptions& options)
        : m_options(options), m_out(options) {}
    // False when the workbook is encrypted or holds no BOF.
    bool Walk(std::string_view stream);
    std::string Take() { return m_out.Take(); }

private:
    void OnRecord(const Record& record);
    void OnBof(std::string_view data);
    void OnCell(const Record& record);
    void OnFormula(std::string_view data, uint16_t row, uint16_t column);
    void OnMulRk(std::string_view data);
    void OnTxo(const Record& record);
    std::string InlineString(const Record& record, size_t offset);
    void SetCell(uint16_t row, uint16_t column, std::string text);
    void EndSheet();

    const OfficeTextOptions& m_options;
    CTextBuilder m_out;
    std::vector<std::string> m_sst;
    std::vector<uint16_t> m_substreams;  // open BOF types, innermost last
    // Row, then column, to text. The ordered maps put cells in sheet order whatever order their
    // records come in.
    std::map<uint32_t, std::map<uint16_t, std::string>> m_rows;
    std::vector<std::string> m_notes;
    uint16_t m_version = kBiff8;
    // Used for BIFF5 strings until a CODEPAGE record names another.
    std::string m_codePage = "windows-1252";
    int m_pendingRow = -1, m_pendingColumn = -1;  // a formula whose string follows
    // Bytes held over all sheets so far; it is not reset between sheets, as it is measured against
    // the limit for the whole answer.
    size_t m_collected = 0;
    bool m_encrypted = false;
    bool m_sawBof = false;
};

bool CWorkbookWalker::Walk(std::string_view stream) {
    Record record;
    for (size_t at = 0; !m_encrypted && !m_out.IsFull() && NextRecord(stream, at, record);) {
        OnRecord(record);
    }
    if (!m_rows.empty() || !m_notes.empty()) {
        EndSheet();  // a stream cut before its EOF
    }
    return m_sawBof && !m_encrypted;
}

void CWorkbookWalker::OnRecord(const Record& record) {
    const std::string_view data = record.parts.front();
    // A chart embedded in a sheet opens a substream of its own, so its records are not taken for
    // cells of the sheet. Its EOF makes the sheet innermost again.
    const bool inSheet = !m_substreams.empty() && m_substreams.back() == kWorksheet;
    switch (record.type) {
        case kBof:
            OnBof(data);
            return;
        case kEof:
            if (inSheet) {
                EndSheet();
            }
            if (!m_substreams.empty()) {
                m_substreams.pop_back();
            }
            return;
        case kFilePass:
            m_encrypted = true;
            return;
        case kCodePage: {
            uint16_t codePage = 0;
            // 1200 stands for UTF-16, which is no 8-bit code page, so the one already set is kept.
            if (ReadU16(data, 0, codePage) && codePage != 1200) {
                m_codePage = CodePageCharset(codePage);
            }
            return;
        }
        case kSst:
            m_sst = ReadSst(record);
            return;
        case kTxo:
            if (inSheet && m_version == kBiff8) {
                OnTxo(record);
            }
            return;
        default:
            if (inSheet) {
                OnCell(record);
            }
    }
}

void CWorkbookWalker::OnBof(std::string_view data) {
    uint16_t version = 0, type = 0;
    ReadU16(data, 0, version);
    ReadU16(data, 2, type);
    // The first BOF fixes the version for the whole workbook; those of later substreams do not
    // change it.
    if (!m_sawBof) {
        m_version = version >= kBiff8 ? kBiff8 : version;
    }
    m_sawBof = true;
    if (m_substreams.size() < size_t(m_options.maxDepth)) {
        m_substreams.push_back(type);
    }
}

void CWorkbookWalker::OnCell(const Record& record) {
    const std::string_view data = record.parts.front();
    uint16_t row = 0, column = 0;
    if (record.type == kMulRk) {
        return OnMulRk(data);
    }
    // A STRING record carries no row or column, so it is handled before those are read. Its text
    // goes to the formula remembered by OnFormula, and the position is then cleared so that a
    // stray second STRING cannot overwrite the cell.
    if (record.type == kString) {
        if (m_pendingRow >= 0) {
            SetCell(m_pendingRow, m_pendingColumn, InlineString(record, 0));
        }
        m_pendingRow = m_pendingColumn = -1;
        return;
    }
    if (!ReadU16(data, 0, row) || !ReadU16(data, 2, column)) {
        return;
    }
    uint32_t value32 = 0;
    uint8_t value8 = 0, isError = 0;
    double number = 0;
    switch (record.type) {
        case kLabelSst:
            if (ReadU32(data, 6, value32) && value32 < m_sst.size()) {
                SetCell(row, column, m_sst[value32]);
            }
            return;
        case kLabel:
        case kRString:
            // The string follows the row, column and format index, two bytes each.
            SetCell(row, column, InlineString(record, 6));
            return;
        case kNumber:
            if (ReadDouble(data, 6, number)) {
                SetCell(row, column, FormatSheetNumber(number));
            }
            return;
        case kRk:
            if (ReadU32(data, 6, value32)) {
                SetCell(row, column, FormatSheetNumber(RkNumber(value32)));
            }
            return;
        case kBoolErr:
            if (ReadU8(data, 6, value8) && ReadU8(data, 7, isError)) {
                SetCell(row, column, BoolErrText(value8, isError != 0));
            }
            return;
        case kFormula:
            OnFormula(data, row, column);
            return;
        default:
            return;
    }
}

// A formula's cached result: a number, or a marker 0xFFFF in bytes 12..13 with the
// kind in byte 6 (0 string in the next STRING record, 1 bool, 2 error, 3 empty).
void CWorkbookWalker::OnFormula(std::string_view data, uint16_t row, uint16_t column) {
    uint16_t marker = 0;
    uint8_t kind = 0, value = 0;
    if (!ReadU16(data, 12, marker) || !ReadU8(data, 6, kind) || !ReadU8(data, 8, value)) {
        return;
    }
    // Bytes 12 and 13 are the top of the little-endian double at 6, and 0xFFFF there would make it
    // a NaN, so the marker cannot be mistaken for an ordinary number.
    if (marker != 0xFFFF) {
        double number = 0;
        ReadDouble(data, 6, number);  // bytes 6..13 are there: the marker was read
        SetCell(row, column, FormatSheetNumber(number));
        return;
    }
    if (kind == 0) {
        m_pendingRow = row;
        m_pendingColumn = column;
    } else if (kind == 1 || kind == 2) {
        SetCell(row, column, BoolErrText(value, kind == 2));
    }
}

void CWorkbookWalker::OnMulRk(std::string_view data) {
    uint16_t row = 0, first = 0;
    if (!ReadU16(data, 0, row) || !ReadU16(data, 2, first) || data.size() < 6) {
        return;
    }
    // Row, first column and last column take 6 bytes; a cell takes 6 more, a format index and a
    // packed number. So 24 bytes give (24 - 6) / 6 = 3 cells, with their numbers at offsets 6, 12
    // and 18.
    const size_t count = (data.size() - 6) / 6;
    for (size_t i = 0; i < count; ++i) {
        uint32_t rk = 0;
        ReadU32(data, 4 + i * 6 + 2, rk);
        SetCell(row, static_cast<uint16_t>(first + i), FormatSheetNumber(RkNumber(rk)));
    }
}

// The text of a comment or text box: its length at offset 10, the characters in the
// first CONTINUE (a flags byte, then 8-bit or UTF-16LE).
void CWorkbookWalker::OnTxo(const Record& record) {
    uint16_t cch = 0;
    if (!ReadU16(record.parts.front(), 10, cch) || cch == 0 || record.parts.size() < 2) {
        return;
    }
    const std::vector<std::string_view> textPart{record.parts[1]};
    CPartCursor cursor(textPart);
    uint8_t flags = 0;
    std::string text;
    if (!cursor.Byte(flags)) {
        return;
    }
    // The result is ignored on purpose: when the part holds fewer than cch characters, those that
    // are there are kept.
    cursor.Chars(cch, (flags & 0x01) != 0, text);
    m_collected += text.size();
    if (!text.empty()) {
        m_notes.push_back(std::move(text));
    }
}

// An inline string at `offset`: BIFF8 unicode, or BIFF5 8-bit in the workbook's code page.
std::string CWorkbookWalker::InlineString(const Record& record, size_t offset) {
    std::string text;
    const std::string_view data = record.parts.front();
    if (m_version < kBiff8) {
        uint16_t cch = 0;
        if (ReadU16(data, offset, cch) && InBounds(data.size(), offset + 2, cch)) {
            ToUtf8(data.data() + offset + 2, cch, m_codePage, text);
        }
        return text;
    }
    // substr below throws for an offset beyond the end, so a record that is too short gives an
    // empty string here.
    if (!InBounds(data.size(), offset, 0)) {
        return text;
    }
    std::vector<std::string_view> parts(record.parts);
    // Just the first view is shortened, so the cursor starts at the string and can still run on
    // into the CONTINUE parts.
    parts.front() = data.substr(offset);
    CPartCursor cursor(parts);
    ReadUnicodeString(cursor, true, text);
    return text;
}

void CWorkbookWalker::SetCell(uint16_t row, uint16_t column, std::string text) {
    // Cells are held until their sheet ends; stop holding once a full answer is there.
    if (m_collected > m_options.maxTextBytes || column >= kMaxColumns) {
        return;
    }
    // The extra byte counts the separator that follows the cell. A second record for the same cell
    // replaces the text of the first.
    m_collected += text.size() + 1;
    m_rows[row][column] = std::move(text);
}

void CWorkbookWalker::EndSheet() {
    for (const auto& [row, cells] : m_rows) {
        m_out.BeginRow();
        uint16_t next = 0;
        for (const auto& [column, text] : cells) {
            // Cells at columns 0 and 3 get two empty ones, 1 and 2, between them. A row that
            // starts at column 2 gets two in front.
            for (; next < column; ++next) {
                m_out.BeginCell();
                m_out.EndCell();
            }
            m_out.BeginCell();
            m_out.Append(text);
            m_out.EndCell();
            // Cannot overflow 16 bits, as SetCell admits columns below kMaxColumns only.
            next = column + 1;
        }
        m_out.EndRow();
    }
    if (!m_rows.empty()) {
        m_out.EndParagraph();
    }
    for (const std::string& note : m_notes) {
        m_out.Append(note);
        m_out.EndParagraph();
    }
    // Emptying both also tells Walk that nothing is left to lay out after a regular EOF.
    m_rows.clear();
    m_notes.clear();
    m_pendingRow = m_pendingColumn = -1;
}

}  // namespace

bool ExcelBinaryToText(const COle2Storage& storage, const OfficeTextOptions& options,
                       std::string& utf8Text) {
    std::string stream;
    // A file that holds both streams is read from the BIFF8 one.
    if (!storage.ReadStream("Workbook", options.maxMemberBytes, stream) &&
        !storage.ReadStream("Book", options.maxMemberBytes, stream)) {
        return false;
    }
    CWorkbookWalker walker(options);
    if (!walker.Walk(stream)) {
        return false;
    }
    // Appended after the whole walk has succeeded, so utf8Text is untouched when false is
    // returned.
    utf8Text += walker.Take();
    return true;
}
