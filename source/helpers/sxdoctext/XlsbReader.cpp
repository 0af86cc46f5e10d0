// Excel binary workbook text (see XlsbReader.h).
#include "XlsbReader.h"

#include <string_view>
#include <vector>

#include "Charset.h"
#include "LittleEndian.h"
#include "OpcRelations.h"
#include "SheetNumbers.h"
#include "TextBuilder.h"

namespace {

using officetext::ReadDouble;
using officetext::ReadU32;
using officetext::ReadU8;

// Turns a binary workbook into text by walking three kinds of record stream. The workbook part
// gives the sheets' relationship ids, the shared-string part fills a table kept in memory, and
// each sheet part is then walked once, its cells going straight to the text builder. The table
// must be loaded before the first sheet, because cells name their strings by position in it. A
// workbook part that cannot be read fails the call, while a sheet without a relation or readable
// part is passed over.
enum RecordType : uint32_t {
    kRowHeader = 0x00,
    kCellBlank = 0x01,
    kCellRk = 0x02,
    kCellError = 0x03,
    kCellBool = 0x04,
    kCellReal = 0x05,
    kCellString = 0x06,
    kCellSharedString = 0x07,
    kFormulaString = 0x08,
    kFormulaNumber = 0x09,
    kFormulaBool = 0x0A,
    kFormulaError = 0x0B,
    kSharedStringItem = 0x13,
    kBeginSheetData = 0x91,
    kEndSheetData = 0x92,
    kBundleSheet = 0x9C,
};

constexpr size_t kCellValueOffset = 8;  // after the column and the style

struct Record {
    uint32_t type = 0;
    // A view into the reader's bytes, not a copy: it is valid only while the string the member was
    // read into lives unchanged.
    std::string_view data;
};

// Walks the records of one member; stops at the first that does not fit.
class CRecordReader {
public:
    explicit CRecordReader(std::string_view bytes) : m_bytes(bytes) {}

    bool Next(Record& record) {
        uint32_t size = 0;
        // A successful Varint leaves m_offset no further than the end, so the subtraction cannot
        // wrap; after a failed one it is not evaluated. Nothing is rewound on failure, so a reader
        // that has returned false is finished.
        if (!Varint(2, record.type) || !Varint(4, size) || size > m_bytes.size() - m_offset) {
            return false;
        }
        record.data = m_bytes.substr(m_offset, size);
        m_offset += size;
        return true;
    }

private:
    // The top bit of a byte says that another follows, and the low seven bits are added above
    // those already read: 0x93 0x02 gives 0x13 + (2 << 7) = 0x113.
    bool Varint(int maxBytes, uint32_t& value) {
        value = 0;
        for (int i = 0; i < maxBytes; ++i) {
            uint8_t byte = 0;
            if (!ReadU8(m_bytes, m_offset++, byte)) {
                return false;
            }
            value |= uint32_t(byte & 0x7F) << (7 * i);
            if ((byte & 0x80) == 0) {
                return true;
            }
        }
        // The last permitted byte ends the value even when its top bit is set, so a type holds at
        // most 14 bits and a size at most 28.
        return true;
    }

    std::string_view m_bytes;
    size_t m_offset = 0;
};

// An XLWideString at offset as UTF-8; offset moves past it. False when it does
// not fit (a null string, count 0xFFFFFFFF, is empty and fits).
bool WideString(std::string_view data, size_t& offset, std::string& text) {
    uint32_t count = 0;
    if (!ReadU32(data, offset, count)) {
        return false;
    }
    offset += 4;
    // Only the count is consumed here, and text keeps what it held; the other path appends too, so
    // callers pass a fresh string.
    if (count == 0xFFFFFFFFu) {
        return true;
    }
    if (!officetext::InBounds(data.size(), offset, size_t(count) * 2)) {
        return false;
    }
    officetext::AppendUtf16Le(data.data() + offset, size_t(count) * 2, text);
    offset += size_t(count) * 2;
    return true;
}

// A missing part gives an empty table, not an error; cells that refer to it then come out empty.
std::vector<std::string> SharedStrings(const CZipPackage& zip, const std::string& part) {
    std::vector<std::string> strings;
    std::string bytes;
    if (part.empty() || !zip.Read(part, bytes)) {
        return strings;
    }
    CRecordReader reader(bytes);
    for (Record record; reader.Next(record);) {
        if (record.type == kSharedStringItem) {
            size_t offset = 1;  // after the flags
            // The slot is added before the string is parsed, so an item that cannot be read stays
            // as an empty string and the indexes of later items do not shift.
            strings.emplace_back();
            WideString(record.data, offset, strings.back());
        }
    }
    return strings;
}

// The text of a cell record's value.
std::string CellValue(const Record& record, const std::vector<std::string>& shared) {
    // A record too short for its value gives empty text, so one damaged cell costs neither its row
    // nor the rest of the sheet.
    const std::string_view data = record.data;
    size_t offset = kCellValueOffset;
    uint32_t number32 = 0;
    uint8_t byte = 0;
    double number = 0;
    std::string text;
    switch (record.type) {
        case kCellRk:
            return ReadU32(data, offset, number32) ? FormatSheetNumber(RkNumber(number32)) : text;
        case kCellError:
        case kFormulaError:
            return ReadU8(data, offset, byte) ? CellErrorText(byte) : text;
        case kCellBool:
        case kFormulaBool:
            return ReadU8(data, offset, byte) ? (byte ? "TRUE" : "FALSE") : text;
        case kCellReal:
        case kFormulaNumber:
            return ReadDouble(data, offset, number) ? FormatSheetNumber(number) : text;
        case kCellString:
        case kFormulaString:
            WideString(data, offset, text);
            return text;
        case kCellSharedString:
            // The index comes from the file, so it is held against the table's size before use.
            return ReadU32(data, offset, number32) && number32 < shared.size() ? shared[number32]
                                                                               : text;
        default:
            return text;
    }
}

void Sheet(const std::string& bytes, const std::vector<std::string>& shared, CTextBuilder& out) {
    CRecordReader reader(bytes);
    bool inData = false;
    bool rowOpen = false;
    for (Record record; reader.Next(record) && !out.IsFull();) {
        if (record.type == kBeginSheetData || record.type == kEndSheetData) {
            // Row and cell records count only between the two markers.
            inData = record.type == kBeginSheetData;
            continue;
        }
        // Relies on the numbering: the row header and the cell types fill 0x00 to 0x0B with
        // kFormulaError highest, so one comparison drops all other records.
        if (!inData || record.type > kFormulaError) {
            continue;
        }
        // A row header closes the row before it. A cell met before any header opens a row itself
        // and then goes on to be written.
        if (record.type == kRowHeader || !rowOpen) {
            if (rowOpen) {
                out.EndRow();
            }
            out.BeginRow();
            rowOpen = true;
            if (record.type == kRowHeader) {
                continue;
            }
        }
        uint32_t column = 0;
        ReadU32(record.data, 0, column);
        // Sheets list only the cells they hold, so a jump in column numbers is filled here to keep
        // later cells in their columns.
        out.PadCellsTo(long(column));
        out.BeginCell();
        out.Append(CellValue(record, shared));
        out.EndCell();
    }
    if (rowOpen) {
        // The last row has no following header to close it, and neither has a row cut off by a
        // full builder.
        out.EndRow();
    }
    out.EndParagraph();
}

// Relationship ids of the sheets, in workbook order.
std::vector<std::string> SheetIds(const std::string& workbook) {
    std::vector<std::string> ids;
    CRecordReader reader(workbook);
    for (Record record; reader.Next(record);) {
        size_t offset = 8;  // after hsState and iTabID
        // Declared inside the loop because WideString appends; a shared string would run the ids
        // together.
        std::string id;
        if (record.type == kBundleSheet && WideString(record.data, offset, id)) {
            ids.push_back(id);
        }
    }
    return ids;
}

}  // namespace

bool XlsbToText(const CZipPackage& zip, const OfficeTextOptions& options, std::string& utf8Text) {
    const std::string workbookPart = MainPartName(zip, "xl/workbook.bin");
    std::string workbook;
    if (!zip.Read(workbookPart, workbook)) {
        return false;
    }
    const std::vector<OpcRelation> relations = ReadRelations(zip, workbookPart);
    const std::vector<std::string> shared =
        SharedStrings(zip, FindTarget(relations, "sharedStrings"));
    CTextBuilder out(options);
    for (const std::string& id : SheetIds(workbook)) {
        const OpcRelation* relation = FindById(relations, id);
        std::string sheet;
        if (relation != nullptr && zip.Read(relation->target, sheet)) {
            Sheet(sheet, shared, out);
        }
    }
    utf8Text = out.Take();
    return true;
}
