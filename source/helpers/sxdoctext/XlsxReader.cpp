// Open XML spreadsheet text (see XlsxReader.h).
#include "XlsxReader.h"

#include <cstdlib>
#include <vector>

#include "OpcRelations.h"
#include "TextBuilder.h"
#include "XmlText.h"

namespace {

// Parses each part it needs into a tree and writes out the text. The workbook part lists the
// sheets, its relations turn their ids into part names, and every sheet gives its rows and then
// its comments. ReadXml treats an empty part name, a missing part and malformed XML alike: for the
// workbook this fails the call, for other parts their text is left out. Shared strings are loaded
// before the sheets because cells refer to them by index.
bool ReadXml(const CZipPackage& zip, const std::string& part, pugi::xml_document& document) {
    std::string bytes;
    return !part.empty() && zip.Read(part, bytes) && ParseXml(bytes, document);
}

// The text of <si> or <is>: its <t> elements, phonetic runs left out.
std::string RichText(const pugi::xml_node& node) {
    std::string text;
    for (pugi::xml_node child : node.children()) {
        const std::string_view name = LocalName(child);
        // Only <t> directly below the node or below an <r> is taken, which is what leaves out the
        // <t> inside a phonetic run.
        if (name == "t") {
            text += child.text().get();
        } else if (name == "r") {
            text += ChildNamed(child, "t").text().get();
        }
    }
    return text;
}

// Every <si> gets an entry, even one without text, so an entry's position equals the index that
// cells store.
std::vector<std::string> ReadSharedStrings(const CZipPackage& zip, const std::string& part) {
    std::vector<std::string> strings;
    pugi::xml_document document;
    if (!ReadXml(zip, part, document)) {
        return strings;
    }
    for (pugi::xml_node item : document.document_element().children()) {
        if (LocalName(item) == "si") {
            strings.push_back(RichText(item));
        }
    }
    return strings;
}

// Zero-based column of a reference such as "AB12"; -1 when it has no letters.
long ColumnOf(const char* reference) {
    long column = 0;
    int letters = 0;
    // Letters are digits of base 26 running from 1 to 26: "AB12" gives 1, then 1 * 26 + 2 = 28,
    // returned as 27. Stopping after four letters keeps the value at 475254 or below, so a long
    // run of letters cannot overflow.
    for (; *reference >= 'A' && *reference <= 'Z' && letters < 4; ++reference, ++letters) {
        column = column * 26 + (*reference - 'A' + 1);
    }
    return letters == 0 ? -1 : column - 1;
}

// Types other than inline and shared strings return <v> as it stands, so a boolean comes out as 1
// or 0 here. A cell without <v> gives an empty string, since pugixml returns empty text for an
// empty node.
std::string CellText(const pugi::xml_node& cell, const std::vector<std::string>& shared) {
    const std::string_view type = AttributeNamed(cell, "t");
    if (type == "inlineStr") {
        return RichText(ChildNamed(cell, "is"));
    }
    const char* value = ChildNamed(cell, "v").text().get();
    if (type == "s") {
        char* end = nullptr;
        const unsigned long index = std::strtoul(value, &end, 10);
        // When no digits were read, end equals value; without that test an empty <v> would pass as
        // index 0 and show the first shared string.
        return end != value && index < shared.size() ? shared[index] : std::string();
    }
    return value;
}

void Row(const pugi::xml_node& row, const std::vector<std::string>& shared, CTextBuilder& out) {
    out.BeginRow();
    for (pugi::xml_node cell : row.children()) {
        // ParseXml keeps white-space text nodes, so the children of an indented row are not all
        // cells.
        if (LocalName(cell) != "c") {
            continue;
        }
        out.PadCellsTo(ColumnOf(AttributeNamed(cell, "r")));  // -1 (no reference): next column
        out.BeginCell();
        out.Append(CellText(cell, shared));
        out.EndCell();
    }
    out.EndRow();
}

void Comments(const CZipPackage& zip, const std::string& part, CTextBuilder& out) {
    pugi::xml_document document;
    if (!ReadXml(zip, part, document)) {
        return;
    }
    for (pugi::xml_node comment :
         ChildNamed(document.document_element(), "commentList").children()) {
        out.Append(RichText(ChildNamed(comment, "text")));
        out.EndParagraph();
    }
}

void Sheet(const CZipPackage& zip, const std::string& part, const std::vector<std::string>& shared,
           CTextBuilder& out) {
    pugi::xml_document document;
    if (!ReadXml(zip, part, document)) {
        return;
    }
    for (pugi::xml_node row : ChildNamed(document.document_element(), "sheetData").children()) {
        // A full builder ends the sheet at once, without its closing paragraph or its comments.
        if (out.IsFull()) {
            return;
        }
        if (LocalName(row) == "row") {
            Row(row, shared, out);
        }
    }
    out.EndParagraph();
    // The comments part is found through the sheet's own relations, not those of the workbook.
    Comments(zip, FindTarget(ReadRelations(zip, part), "comments"), out);
}

}  // namespace

bool XlsxToText(const CZipPackage& zip, const OfficeTextOptions& options, std::string& utf8Text) {
    const std::string workbookPart = MainPartName(zip, "xl/workbook.xml");
    pugi::xml_document workbook;
    if (!ReadXml(zip, workbookPart, workbook)) {
        return false;
    }
    const std::vector<OpcRelation> relations = ReadRelations(zip, workbookPart);
    const std::vector<std::string> shared =
        ReadSharedStrings(zip, FindTarget(relations, "sharedStrings"));
    CTextBuilder out(options);
    for (pugi::xml_node sheet : ChildNamed(workbook.document_element(), "sheets").children()) {
        const OpcRelation* relation = FindById(relations, RelationshipIdOf(sheet));
        if (relation != nullptr && !relation->target.empty()) {
            Sheet(zip, relation->target, shared, out);
        }
    }
    utf8Text = out.Take();
    return true;
}
