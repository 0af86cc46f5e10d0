// OpenDocument text (see OdfReader.h).
#include "OdfReader.h"

#include <cstdlib>
#include <vector>

#include "OfficeXmlWalker.h"
#include "TextBuilder.h"
#include "XmlText.h"

namespace {

// A repeated row or cell with text is given at most this often: a style filled
// down a whole sheet must not turn into a million lines.
constexpr long kMaxRepeat = 1000;
// Empty cells kept before a cell with text (the column count of a sheet).
constexpr long kMaxEmptyCells = 16384;
// Blank lines beyond two are collapsed by the extractor anyway.
constexpr long kMaxBlankRows = 2;

// Clamps the count to 1..kMaxRepeat: "3" gives 3, "1048576" gives 1000, and an empty, non-numeric
// or negative value gives 1, so a node counts at least once.
long RepeatCount(const pugi::xml_node& node, const char* attribute) {
    const long count = std::strtol(AttributeNamed(node, attribute), nullptr, 10);
    return count < 1 ? 1 : (count > kMaxRepeat ? kMaxRepeat : count);
}

bool IsSkipped(std::string_view name) {
    return name == "tracked-changes" || name == "desc" || name == "title" ||
           name == "note-citation" || name == "creator" || name == "date" || name == "date-string";
}

// Walks one document. Prepare must run before Masters, and Deferred last, because the other walks
// fill m_deferred. Elements are told apart by local name alone; the flags carry what an outer
// element means for those inside it.
class COdfWalker : public COfficeXmlWalker {
public:
    using COfficeXmlWalker::COfficeXmlWalker;

    // Page headers (header true) or footers of every master page of a text
    // document; a sheet's print headers hold only fields (sheet name, page).
    void Masters(const pugi::xml_node& root, bool headers) {
        if (!m_bTextDocument) {
            return;
        }
        for (pugi::xml_node page : ChildNamed(root, "master-styles").children()) {
            for (pugi::xml_node part : page.children()) {
                const std::string_view name = LocalName(part);
                // Both words have six letters, so one prefix test serves either and also takes
                // variants such as "header-left".
                if (name.compare(0, 6, headers ? "header" : "footer") == 0) {
                    Walk(part, 1);
                }
            }
        }
    }

    // Tells the document's kind from its body; call before Masters.
    void Prepare(const pugi::xml_node& contentRoot) {
        m_bTextDocument = bool(ChildNamed(ChildNamed(contentRoot, "body"), "text"));
    }

    void Body(const pugi::xml_node& root) { Walk(ChildNamed(root, "body"), 1); }

    // Footnotes, endnotes and annotations, after everything else.
    void Deferred() {
        // Walking a note may push another one, so the size is read again each round and no
        // iterator is held. The reference passed points into the vector; Walk uses it just to get
        // the child range, before a push can move the storage.
        for (size_t i = 0; i < m_deferred.size(); ++i) {
            Walk(m_deferred[i], 1);
        }
    }

private:
    // Text counts only inside paragraphs and headings; elsewhere it is layout.
    void CharacterData(const pugi::xml_node& node) override {
        if (m_nParagraphDepth > 0) {
            std::string text;
            AppendCollapsed(node.value(), text);
            m_out.Append(text);
        }
    }

    void Element(const pugi::xml_node& node, int depth) override {
        const std::string_view name = LocalName(node);
        if (name == "p" || name == "h") {
            Paragraph(node, depth);
        } else if (name == "table") {
            Table(node, depth);
        } else if (name == "list-item" || name == "list-header") {
            // An item that begins with a nested list yields one prefix: the inner item's first
            // paragraph takes it and the inner branch leaves the flag off. Clearing it after the
            // walk keeps an item without paragraphs from marking the next paragraph outside the
            // list.
            m_bListPrefixPending = name == "list-item";
            Walk(node, depth);
            m_bListPrefixPending = false;
        } else if (name == "s") {
            // A count that does not parse is 0 and gives one space; "5" gives five, and 64 is the
            // ceiling.
            const long count = std::strtol(AttributeNamed(node, "c"), nullptr, 10);
            m_out.Append(std::string(size_t(count < 1 ? 1 : (count > 64 ? 64 : count)), ' '));
        } else if (name == "tab") {
            m_out.Tab();
        } else if (name == "line-break") {
            m_out.LineBreak();
        } else if (name == "note-body" || name == "annotation") {
            // Parked, not walked: the note's own paragraphs would end the line of the paragraph it
            // is anchored in.
            m_deferred.push_back(node);
        } else if (name == "spreadsheet") {
            m_bSpreadsheet = true;
            Walk(node, depth);
        } else if (name == "page") {
            Walk(node, depth);
            m_out.EndParagraph();
        } else if (!IsSkipped(name)) {
            // Unlisted elements are transparent, so text inside spans, links and sections still
            // comes through.
            Walk(node, depth);
        }
    }

    void Paragraph(const pugi::xml_node& paragraph, int depth) {
        // Cleared before the walk, so neither a paragraph nested in this one nor a second one in
        // the item gets a prefix.
        if (m_bListPrefixPending) {
            m_bListPrefixPending = false;
            m_out.AppendListPrefix();
        }
        // A count, not a flag: when a paragraph inside a text frame ends, the rest of the outer
        // one still counts as text.
        ++m_nParagraphDepth;
        Walk(paragraph, depth);
        --m_nParagraphDepth;
        m_out.EndParagraph();
    }

    // True when non-blank text lies below node, also in elements that are deferred or skipped. A
    // cell holding just an annotation therefore passes and is walked, which is how the annotation
    // reaches m_deferred.
    bool HasText(const pugi::xml_node& node, int depth) const {
        if (depth > m_options.maxDepth) {
            return false;
        }
        for (pugi::xml_node child : node.children()) {
            if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
                if (std::string_view(child.value()).find_first_not_of(" \t\r\n") !=
                    std::string_view::npos) {
                    return true;
                }
            } else if (child.type() == pugi::node_element && HasText(child, depth + 1)) {
                return true;
            }
        }
        return false;
    }

    // Flattens row groups in document order: a header group with r1, a plain r2 and a group with
    // r3 give r1, r2, r3. Nested tables are not entered; their rows belong to the Table call made
    // from within the cell.
    void CollectRows(const pugi::xml_node& node, std::vector<pugi::xml_node>& rows,
                     int depth) const {
        for (pugi::xml_node child : node.children()) {
            const std::string_view name = LocalName(child);
            if (name == "table-row") {
                rows.push_back(child);
            } else if (depth < m_options.maxDepth &&
                       (name == "table-header-rows" || name == "table-rows" ||
                        name == "table-row-group")) {
                CollectRows(child, rows, depth + 1);
            }
        }
    }

    void Table(const pugi::xml_node& table, int depth) {
        std::vector<pugi::xml_node> rows;
        CollectRows(table, rows, depth);
        long blankRows = 0;
        for (const pugi::xml_node& row : rows) {
            const long repeat = RepeatCount(row, "number-rows-repeated");
            // Blank rows are just counted here and written when a row with text follows: five
            // between two filled rows give two line breaks, those at the end give none.
            if (m_bSpreadsheet && !HasText(row, depth)) {
                blankRows += repeat;
                continue;
            }
            for (long i = 0; i < blankRows && i < kMaxBlankRows; ++i) {
                m_out.LineBreak();
            }
            blankRows = 0;
            for (long i = 0; i < repeat && !m_out.IsFull(); ++i) {
                Row(row, depth + 1);
            }
        }
    }

    void Row(const pugi::xml_node& row, int depth) {
        m_out.BeginRow();
        long emptyCells = 0;
        for (pugi::xml_node cell : row.children()) {
            const std::string_view name = LocalName(cell);
            if (name != "table-cell" && name != "covered-table-cell") {
                continue;
            }
            const long repeat = RepeatCount(cell, "number-columns-repeated");
            // Held back like blank rows: A, three empty cells, B puts B in the fifth column, and
            // empties after B vanish. Covered cells count too, which keeps the columns right of a
            // merged cell in place.
            if (m_bSpreadsheet && !HasText(cell, depth)) {
                emptyCells += repeat;
                continue;
            }
            for (long i = 0; i < emptyCells && i < kMaxEmptyCells; ++i) {
                m_out.BeginCell();
                m_out.EndCell();
            }
            emptyCells = 0;
            for (long i = 0; i < repeat; ++i) {
                Cell(cell, depth + 1);
            }
        }
        m_out.EndRow();
    }

    // Handles into the parsed document, which must outlive the walker.
    std::vector<pugi::xml_node> m_deferred;
    int m_nParagraphDepth = 0;
    bool m_bListPrefixPending = false;
    bool m_bSpreadsheet = false;
    bool m_bTextDocument = false;
};

bool ReadXml(const CZipPackage& zip, const char* member, pugi::xml_document& document) {
    std::string bytes;
    return zip.Read(member, bytes) && ParseXml(bytes, document);
}

// Lays out a document whose body is in contentRoot and whose master pages are in
// stylesRoot (the same root in a flat document, an empty node when absent).
std::string DocumentText(const pugi::xml_node& contentRoot, const pugi::xml_node& stylesRoot,
                         const OfficeTextOptions& options) {
    CTextBuilder out(options);
    COdfWalker walker(options, out);
    walker.Prepare(contentRoot);
    walker.Masters(stylesRoot, true);
    walker.Body(contentRoot);
    walker.Masters(stylesRoot, false);
    walker.Deferred();
    return out.Take();
}

}  // namespace

bool OdfToText(const CZipPackage& zip, const OfficeTextOptions& options, std::string& utf8Text) {
    pugi::xml_document content;
    if (!ReadXml(zip, "content.xml", content)) {
        return false;
    }
    pugi::xml_document styles;
    ReadXml(zip, "styles.xml", styles);  // optional: only page headers and footers live there
    // Without styles.xml its document element is a null node, so no page headers or footers are
    // added.
    utf8Text = DocumentText(content.document_element(), styles.document_element(), options);
    return true;
}

bool FlatOdfToText(const std::string& bytes, const OfficeTextOptions& options,
                   std::string& utf8Text) {
    pugi::xml_document document;
    if (!ParseXml(bytes, document) || LocalName(document.document_element()) != "document") {
        return false;
    }
    utf8Text = DocumentText(document.document_element(), document.document_element(), options);
    return true;
}
