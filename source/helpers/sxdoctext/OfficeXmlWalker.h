// Common ground of the walkers that turn XML into text (Open XML, OpenDocument,
// and the markup of e-books and iWork): the depth- and size-bounded walk over an
// element's children, table cells, the Open XML table (rows "tr" of cells "tc")
// and the reading of one package member. A walker derives from COfficeXmlWalker
// and says what each element and each run of text means. One walk, one thread.
#pragma once

#include <pugixml.hpp>
#include <string>

#include "OfficeTextOptions.h"
#include "TextBuilder.h"
#include "ZipPackage.h"

class COfficeXmlWalker {
public:
    COfficeXmlWalker(const OfficeTextOptions& options, CTextBuilder& out)
        : m_options(options), m_out(out) {}
    virtual ~COfficeXmlWalker() = default;

    // Hands node's element children to Element and its text children to
    // CharacterData; does nothing past options.maxDepth or once the text is full.
    void Walk(const pugi::xml_node& node, int depth = 0);

protected:
    virtual void Element(const pugi::xml_node& node, int depth) = 0;
    // Text or CDATA directly inside an element; dropped unless a reader keeps it.
    virtual void CharacterData(const pugi::xml_node& /*node*/) {}

    // One table cell: its content, walked between BeginCell and EndCell.
    void Cell(const pugi::xml_node& cell, int depth);
    // An Open XML table: each "tr" child is a row of its "tc" cells.
    void OpenXmlTable(const pugi::xml_node& table, int depth);

    const OfficeTextOptions& m_options;
    CTextBuilder& m_out;
};

// Walks one member of the package from its document node; false when the part
// name is empty or the member is missing or not well-formed XML.
bool WalkPart(const CZipPackage& zip, const std::string& part, COfficeXmlWalker& walker);
