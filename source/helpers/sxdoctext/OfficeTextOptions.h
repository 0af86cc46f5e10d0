// How the office-text layer lays out what it reads: the formatting style the
// extractor program asks for. Plain value type, shared by every reader of the
// layer; readers only read it.
//
// Table style 0: one line per table row, the cells of a row separated by one tab
// (an empty cell still takes its tab), a line feed after the last cell.
// Link style 0: a link is given as its text alone, never its target.
// List prefix: put in front of the text of every list item.
#pragma once

#include <cstddef>
#include <string>

struct OfficeTextOptions {
    int tableStyle = 0;
    int linkStyle = 0;
    std::string listPrefix = " ";
    // A reader stops adding text once this many bytes are collected: the answer
    // never exceeds a segment (16 MiB + 4 KiB), and post-processing only shrinks text.
    size_t maxTextBytes = size_t(32) << 20;
    // Bytes one member of a zip or OLE2 container may unpack to, and all members of
    // one document together (zip bombs).
    size_t maxMemberBytes = size_t(256) << 20;
    size_t maxTotalBytes = size_t(512) << 20;
    // Nesting depth a recursive walk (XML, RTF groups, MIME parts) goes down to.
    int maxDepth = 256;
};
