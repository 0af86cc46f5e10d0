// Markup as flowing text (see MarkupWalker.h).
#include "MarkupWalker.h"

#include <algorithm>
#include <string>

#include "AsciiCase.h"
#include "XmlText.h"

namespace {

bool IsOneOf(const std::string& name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// Expects a lower-case name, as Element passes it. Rows (tr) are not listed because Element gives
// them a branch of their own.
bool IsBlock(const std::string& name) {
    return IsOneOf(name, {"p",         "div",      "h1",       "h2",   "h3",          "h4",
                          "h5",        "h6",       "li",       "dt",   "dd",          "blockquote",
                          "pre",       "title",    "subtitle", "v",    "text-author", "section",
                          "stanza",    "epigraph", "poem",     "cite", "caption",     "figcaption",
                          "hr",        "ul",       "ol",       "dl",   "table",       "article",
                          "aside",     "header",   "footer",   "nav",  "address",     "empty-line",
                          "book-title"});
}

// The whole subtree goes, so a title inside head is dropped although title is a block name.
bool IsSkipped(const std::string& name) {
    return IsOneOf(name, {"script", "style", "head", "binary", "noscript", "template"});
}

}  // namespace

// A lone space is dropped when the output is empty or already ends in white space, but kept
// between inline elements: after "one", a space node before "two" gives "one two".
void CMarkupWalker::CharacterData(const pugi::xml_node& node) {
    std::string text;
    AppendCollapsed(node.value(), text);
    // White space alone at a line's start says nothing.
    if (text != " " ||
        (!m_out.IsEmpty() && std::string(" \t\n").find(m_out.Text().back()) == std::string::npos)) {
        m_out.Append(text);
    }
}

void CMarkupWalker::Element(const pugi::xml_node& node, int depth) {
    const std::string name = AsciiLower(std::string(LocalName(node)));
    if (IsSkipped(name)) {
        return;
    }
    if (name == "br") {
        m_out.LineBreak();
    } else if (name == "tr") {
        m_out.EndLineIfOpen();
        Row(node, depth);
    } else if (IsBlock(name)) {
        // Closing the open line first makes the list prefix start a line; closing again after Walk
        // keeps following text from joining the block.
        m_out.EndLineIfOpen();
        if (name == "li") {
            m_out.AppendListPrefix();
        }
        Walk(node, depth);
        m_out.EndLineIfOpen();
    } else {
        Walk(node, depth);
    }
}

// Looks at direct children only, so anything in the row that is not td or th leaves no text. Cells
// get depth + 1 because Row steps down a level itself.
void CMarkupWalker::Row(const pugi::xml_node& row, int depth) {
    m_out.BeginRow();
    for (pugi::xml_node cell : row.children()) {
        const std::string name = AsciiLower(std::string(LocalName(cell)));
        if (name == "td" || name == "th") {
            Cell(cell, depth + 1);
        }
    }
    m_out.EndRow();
}
