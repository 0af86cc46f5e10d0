// XML helpers of the office-text layer over pugixml: parsing a member's bytes with
// every text node kept (an Open XML run of one space is text), and matching
// elements by local name, since documents may bind any prefix to a namespace.
// Pure functions, any thread.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

// Parses bytes; false when they are not well-formed XML.
bool ParseXml(const std::string& bytes, pugi::xml_document& document);

// The element's name without its prefix ("w:t" -> "t").
std::string_view LocalName(const pugi::xml_node& node);

// The first child element with that local name, or an empty node.
pugi::xml_node ChildNamed(const pugi::xml_node& node, std::string_view localName);

// The value of the attribute with that local name, or "".
const char* AttributeNamed(const pugi::xml_node& node, std::string_view localName);

// Appends text with every run of XML white space (space, tab, CR, LF) made one
// space, as ODF and XHTML lay out mixed content.
void AppendCollapsed(std::string_view text, std::string& out);
