// Common ground of the office XML walkers (see OfficeXmlWalker.h).
#include "OfficeXmlWalker.h"

#include "XmlText.h"

// Recurses through the derived class: Walk calls Element, which calls Walk again with the depth it
// was given. The limits are tested on entry, so once the text is full the remaining siblings are
// still visited but their own walks return at once.
void COfficeXmlWalker::Walk(const pugi::xml_node& node, int depth) {
    if (depth > m_options.maxDepth || m_out.IsFull()) {
        return;
    }
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element) {
            Element(child, depth + 1);
        } else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            CharacterData(child);
        }
    }
}

void COfficeXmlWalker::Cell(const pugi::xml_node& cell, int depth) {
    // The pair is written even when the walk adds nothing, so an empty cell keeps its column.
    m_out.BeginCell();
    Walk(cell, depth);
    m_out.EndCell();
}

void COfficeXmlWalker::OpenXmlTable(const pugi::xml_node& table, int depth) {
    for (pugi::xml_node row : table.children()) {
        if (LocalName(row) != "tr") {
            continue;
        }
        m_out.BeginRow();
        for (pugi::xml_node cell : row.children()) {
            if (LocalName(cell) == "tc") {
                Cell(cell, depth + 1);
            }
        }
        m_out.EndRow();
    }
}

bool WalkPart(const CZipPackage& zip, const std::string& part, COfficeXmlWalker& walker) {
    std::string bytes;
    pugi::xml_document document;
    if (part.empty() || !zip.Read(part, bytes) || !ParseXml(bytes, document)) {
        return false;
    }
    // The document dies on return, so a walker must not keep its nodes for later.
    walker.Walk(document, 0);
    return true;
}
