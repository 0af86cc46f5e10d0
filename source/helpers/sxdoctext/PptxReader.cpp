// Open XML presentation text (see PptxReader.h).
#include "PptxReader.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "OfficeXmlWalker.h"
#include "OpcRelations.h"
#include "TextBuilder.h"
#include "XmlText.h"

namespace {

// Writes a presentation's text slide by slide into one builder. Slide order comes from the
// presentation part's id list, resolved through its relationships, or from the numbers in the
// member names when that gives nothing. A single walker then handles each slide part and the notes
// and comments its relationships name. The walker dispatches on local element names and carries
// one flag from a shape down to its paragraphs, which decides inherited bullets.
constexpr char kSlidePrefix[] = "ppt/slides/slide";

class CSlideWalker : public COfficeXmlWalker {
public:
    using COfficeXmlWalker::COfficeXmlWalker;

private:
    // Unlisted elements are walked through, so wrappers such as runs and text bodies need no case
    // of their own. "Fallback" is left out because it repeats, for older readers, the content of
    // its sibling "Choice".
    void Element(const pugi::xml_node& node, int depth) override {
        const std::string_view name = LocalName(node);
        if (name == "sp") {
            Shape(node, depth);
        } else if (name == "p") {
            Paragraph(node, depth);
        } else if (name == "tbl") {
            OpenXmlTable(node, depth);
        } else if (name == "t") {
            m_out.Append(node.text().get());
        } else if (name == "br") {
            m_out.LineBreak();
        } else if (name == "cm") {
            // The text sits directly in a "text" child, which the "t" case would not pick up.
            m_out.Append(ChildNamed(node, "text").text().get());  // a comment
            m_out.EndParagraph();
        } else if (name != "pPr" && name != "rPr" && name != "Fallback" && name != "nvSpPr") {
            Walk(node, depth);
        }
    }

    // Body placeholders take their bullets from the slide layout.
    void Shape(const pugi::xml_node& shape, int depth) {
        const pugi::xml_node placeholder =
            ChildNamed(ChildNamed(ChildNamed(shape, "nvSpPr"), "nvPr"), "ph");
        const std::string_view type = AttributeNamed(placeholder, "type");
        if (placeholder && (type == "sldImg" || type == "sldNum" || type == "dt")) {
            return;  // slide image, page number and date fields carry no text of the deck
        }
        // Restoring the old value keeps the flag from leaking into shapes that follow or enclose
        // this one.
        const bool saved = m_bBodyBullets;
        // A placeholder without a type counts as body, while type "title" gets no inherited
        // bullets.
        m_bBodyBullets = placeholder && (type.empty() || type == "body" || type == "obj");
        Walk(shape, depth);
        m_bBodyBullets = saved;
    }

    bool IsListItem(const pugi::xml_node& paragraph) const {
        const pugi::xml_node properties = ChildNamed(paragraph, "pPr");
        // An explicit "no bullet" must be tested first, as it overrides the bullets inherited from
        // a body placeholder.
        if (ChildNamed(properties, "buNone")) {
            return false;
        }
        return ChildNamed(properties, "buChar") || ChildNamed(properties, "buAutoNum") ||
               m_bBodyBullets;
    }

    void Paragraph(const pugi::xml_node& paragraph, int depth) {
        // An empty paragraph still ends a line but gets no list prefix.
        const bool hasText = ChildNamed(paragraph, "r") || ChildNamed(paragraph, "fld");
        if (hasText && IsListItem(paragraph)) {
            m_out.AppendListPrefix();
        }
        Walk(paragraph, depth);
        m_out.EndParagraph();
    }

    bool m_bBodyBullets = false;
};

// Slides named ppt/slides/slideN.xml, by N.
std::vector<std::string> SlidesByNumber(const CZipPackage& zip) {
    std::vector<std::pair<long, std::string>> numbered;
    // sizeof counts the terminating zero, which is not part of the prefix.
    const size_t prefixLength = sizeof(kSlidePrefix) - 1;
    for (const std::string& name : zip.Names()) {
        const std::string lower = AsciiLower(name);
        if (lower.compare(0, prefixLength, kSlidePrefix) == 0 &&
            lower.find('/', prefixLength) == std::string::npos) {
            // Parsing stops at the dot, so "slide10.xml" gives 10 and sorts after "slide2.xml",
            // which plain name order would reverse. The name is kept in its original case for
            // reading; a name without digits counts as 0.
            numbered.emplace_back(std::strtol(lower.c_str() + prefixLength, nullptr, 10), name);
        }
    }
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> slides;
    for (const auto& entry : numbered) {
        slides.push_back(entry.second);
    }
    return slides;
}

std::vector<std::string> SlidesInShowOrder(const CZipPackage& zip,
                                           const std::string& presentation) {
    pugi::xml_document document;
    std::string bytes;
    std::vector<std::string> slides;
    if (zip.Read(presentation, bytes) && ParseXml(bytes, document)) {
        const std::vector<OpcRelation> relations = ReadRelations(zip, presentation);
        for (pugi::xml_node id : ChildNamed(document.document_element(), "sldIdLst").children()) {
            // Ids are local to a part, so they are looked up in the presentation's own
            // relationships. Entries that resolve to no member name are left out.
            const OpcRelation* relation = FindById(relations, RelationshipIdOf(id));
            if (relation != nullptr && !relation->target.empty()) {
                slides.push_back(relation->target);
            }
        }
    }
    // Numeric order is used only when not one listed slide could be resolved.
    return slides.empty() ? SlidesByNumber(zip) : slides;
}

}  // namespace

bool PptxToText(const CZipPackage& zip, const OfficeTextOptions& options, std::string& utf8Text) {
    const std::vector<std::string> slides =
        SlidesInShowOrder(zip, MainPartName(zip, "ppt/presentation.xml"));
    if (slides.empty()) {
        return false;
    }
    CTextBuilder out(options);
    CSlideWalker walker(options, out);
    for (const std::string& slide : slides) {
        // A slide that cannot be walked is passed over together with its notes and comments; the
        // others still come out.
        if (!WalkPart(zip, slide, walker)) {
            continue;
        }
        const std::vector<OpcRelation> relations = ReadRelations(zip, slide);
        WalkPart(zip, FindTarget(relations, "notesSlide"), walker);
        WalkPart(zip, FindTarget(relations, "comments"), walker);
        out.EndParagraph();
    }
    // Replaces the caller's text rather than appending; on a false return it is left untouched.
    utf8Text = out.Take();
    return true;
}
