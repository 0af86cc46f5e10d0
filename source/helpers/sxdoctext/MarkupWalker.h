// Lays out XML markup as flowing text for the e-book and iWork readers: block
// elements (p, div, h1-h6, li, dt, dd, blockquote, pre, title, subtitle, v,
// text-author, section, ...) end their line, <br> breaks it, table rows (tr) are
// lines of tab-separated cells (td, th), a list item (li) gets the list prefix,
// text is white-space collapsed, links give their text only, and script, style,
// head and binary elements are skipped. Element names are compared by local name
// in any case. One walk, one thread.
#pragma once

#include <pugixml.hpp>

#include "OfficeXmlWalker.h"

class CMarkupWalker : public COfficeXmlWalker {
public:
    using COfficeXmlWalker::COfficeXmlWalker;

private:
    void Element(const pugi::xml_node& node, int depth) override;
    void CharacterData(const pugi::xml_node& node) override;
    void Row(const pugi::xml_node& row, int depth);
};
