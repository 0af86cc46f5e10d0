// XML helpers of the office-text layer (see XmlText.h).
#include "XmlText.h"

#include <cstring>

// Wraps pugixml so that readers can find elements and attributes whatever prefix a document uses.
// Lookups scan in document order and return the first match. A miss gives an empty node or ""
// instead of a null pointer, so calls can be chained and only the final result looked at.
bool ParseXml(const std::string& bytes, pugi::xml_document& document) {
    // The added flag keeps text nodes made only of white space, so loops over children also meet
    // nodes with an empty name.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata;
    return bool(document.load_buffer(bytes.data(), bytes.size(), options, pugi::encoding_auto));
}

// The view points into the document's own memory and must not outlive it.
std::string_view LocalName(const pugi::xml_node& node) {
    const char* name = node.name();
    const char* colon = std::strrchr(name, ':');
    return colon != nullptr ? std::string_view(colon + 1) : std::string_view(name);
}

pugi::xml_node ChildNamed(const pugi::xml_node& node, std::string_view localName) {
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_element && LocalName(child) == localName) {
            return child;
        }
    }
    return pugi::xml_node();
}

const char* AttributeNamed(const pugi::xml_node& node, std::string_view localName) {
    for (pugi::xml_attribute attribute : node.attributes()) {
        const char* name = attribute.name();
        const char* colon = std::strrchr(name, ':');
        if ((colon != nullptr ? std::string_view(colon + 1) : std::string_view(name)) ==
            localName) {
            return attribute.value();
        }
    }
    return "";
}

void AppendCollapsed(std::string_view text, std::string& out) {
    // The space is written only when the run ends, so leading and trailing runs also leave one.
    // The flag starts afresh on each call: appending "a " and then " b" gives two spaces.
    bool space = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            space = true;
            continue;
        }
        if (space) {
            out.push_back(' ');
            space = false;
        }
        out.push_back(c);
    }
    if (space) {
        out.push_back(' ');
    }
}
