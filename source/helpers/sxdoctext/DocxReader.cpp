// Open XML word-processing text (see DocxReader.h).
#include "DocxReader.h"

#include "OpcRelations.h"
#include "TextBuilder.h"
#include "XmlText.h"

namespace {

class CWordWalker {
public:
    CWordWalker(const OfficeTextOptions& options, CTextBuilder& out)
        : m_options(options), m_out(out) {}

    void Walk(const pugi::xml_node& node, int depth) {
        if (depth > m_options.maxDepth || m_out.IsFull()) {
            return;
        }
        for (pugi::xml_node child : node.children()) {
            if (child.type() == pugi::node_element) {
                Element(child, depth + 1);
            }
        }
    }

private:
    void Element(const pugi::xml_node& node, int depth) {
        const std::string_view name = LocalName(node);
        if (name == "p") {
            Paragraph(node, depth);
        } else if (name == "tbl") {
            Table(node, depth);
        } else if (name == "t") {
            m_out.Append(node.text().get());
        } else if (name == "tab") {
            m_out.Tab();
        } else if (name == "br" || name == "cr") {
            m_out.LineBreak();
        } else if (name == "noBreakHyphen") {
            m_out.Append("-");
        } else if (name != "pPr" && name != "rPr" && name != "Fallback" && name != "instrText" &&
                   name != "delText") {
            Walk(node, depth);
        }
    }

    void Paragraph(const pugi::xml_node& paragraph, int depth) {
        const pugi::xml_node numbering = ChildNamed(ChildNamed(paragraph, "pPr"), "numPr");
        const char* numId = AttributeNamed(ChildNamed(numbering, "numId"), "val");
        if (numbering && std::string_view(numId) != "0") {
            m_out.AppendListPrefix();
        }
        Walk(paragraph, depth);
        m_out.EndParagraph();
    }

    void Table(const pugi::xml_node& table, int depth) {
        for (pugi::xml_node row : table.children()) {
            if (LocalName(row) != "tr") {
                continue;
            }
            m_out.BeginRow();
            for (pugi::xml_node cell : row.children()) {
                if (LocalName(cell) == "tc") {
                    m_out.BeginCell();
                    Walk(cell, depth + 1);
                    m_out.EndCell();
                }
            }
            m_out.EndRow();
        }
    }

    const OfficeTextOptions& m_options;
    CTextBuilder& m_out;
};

// Walks one part; false when it cannot be read or parsed.
bool WalkPart(const CZipPackage& zip, const std::string& part, CWordWalker& walker) {
    std::string bytes;
    pugi::xml_document document;
    if (part.empty() || !zip.Read(part, bytes) || !ParseXml(bytes, document)) {
        return false;
    }
    walker.Walk(document, 0);
    return true;
}

void WalkAllOfType(const CZipPackage& zip, const std::vector<OpcRelation>& relations,
                   const std::string& typeName, CWordWalker& walker) {
    for (const OpcRelation& relation : relations) {
        if (IsOfType(relation, typeName)) {
            WalkPart(zip, relation.target, walker);
        }
    }
}

}  // namespace

bool DocxToText(const CZipPackage& zip, const OfficeTextOptions& options, std::string& utf8Text) {
    const std::string main = MainPartName(zip, "word/document.xml");
    const std::vector<OpcRelation> relations = ReadRelations(zip, main);
    CTextBuilder out(options);
    CWordWalker walker(options, out);
    WalkAllOfType(zip, relations, "header", walker);
    if (!WalkPart(zip, main, walker)) {
        return false;
    }
    for (const char* typeName : {"footnotes", "endnotes", "comments"}) {
        WalkPart(zip, FindTarget(relations, typeName), walker);
    }
    WalkAllOfType(zip, relations, "footer", walker);
    utf8Text = out.Take();
    return true;
}
