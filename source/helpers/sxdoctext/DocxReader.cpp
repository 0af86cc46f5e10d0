// Open XML word-processing text (see DocxReader.h).
#include "DocxReader.h"

#include "OfficeXmlWalker.h"
#include "OpcRelations.h"
#include "TextBuilder.h"
#include "XmlText.h"

namespace {

// Collects word-processing text from several XML parts into one shared builder, so the order of
// the walks in DocxToText is the order of the text. For each part the walker's Element either
// writes something, drops the element or descends through Walk, which leads back to Element for
// nested content. Only the main part is required; the others add text when they can be read.
class CWordWalker : public COfficeXmlWalker {
public:
    using COfficeXmlWalker::COfficeXmlWalker;

private:
    void Element(const pugi::xml_node& node, int depth) override {
        const std::string_view name = LocalName(node);
        if (name == "p") {
            Paragraph(node, depth);
        } else if (name == "tbl") {
            OpenXmlTable(node, depth);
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
            // Any other element is taken as a container and searched for text. The names excluded
            // above are dropped with all they contain.
            Walk(node, depth);
        }
    }

    void Paragraph(const pugi::xml_node& paragraph, int depth) {
        const pugi::xml_node numbering = ChildNamed(ChildNamed(paragraph, "pPr"), "numPr");
        const char* numId = AttributeNamed(ChildNamed(numbering, "numId"), "val");
        // A numId of 0 means that numbering is switched off for the paragraph, so it gets no list
        // prefix.
        if (numbering && std::string_view(numId) != "0") {
            m_out.AppendListPrefix();
        }
        Walk(paragraph, depth);
        m_out.EndParagraph();
    }
};

void WalkAllOfType(const CZipPackage& zip, const std::vector<OpcRelation>& relations,
                   const std::string& typeName, COfficeXmlWalker& walker) {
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
    // Header text may already be in the builder here, but utf8Text is assigned only at the end and
    // stays untouched on failure.
    if (!WalkPart(zip, main, walker)) {
        return false;
    }
    for (const char* typeName : {"footnotes", "endnotes", "comments"}) {
        // The result is ignored because these parts are optional.
        WalkPart(zip, FindTarget(relations, typeName), walker);
    }
    WalkAllOfType(zip, relations, "footer", walker);
    utf8Text = out.Take();
    return true;
}
