// Text of a binary PowerPoint presentation (ppt, pps, pot, and DPS files in the
// same format): the text of each slide in slide order, then that slide's notes;
// each text box ends its line, paragraphs within it end theirs.
// One call per document, any thread.
//
// Format read: "Current User" holds the offset of the newest UserEditAtom (0x0FF5)
// in "PowerPoint Document"; each edit points to its PersistDirectoryAtom (0x1772:
// runs of [start id: 20 bits | count: 12 bits] followed by that many stream
// offsets) and to the edit before it; the newest entry of a persist id wins. The
// edit's docPersistIdRef leads to the DocumentContainer (0x03E8), whose
// SlideListWithText (0x0FF0, instance 0 slides, 2 notes) lists SlidePersistAtoms
// (0x03F3: persist id, flags, text count, slide id) in slide order, each followed
// by that slide's outline text. Records are [ver|instance u16][type u16][length
// u32][data]; version 0xF marks a container. A slide (0x03EE) or notes (0x03F0)
// container holds its text in TextCharsAtom (0x0FA0, UTF-16LE) and TextBytesAtom
// (0x0FA8, Latin-1) records inside its drawing, or refers to the outline text by
// an OutlineTextRefAtom (0x0F9E); 0x0D ends a paragraph, 0x0B breaks a line.
// When the edit chain cannot be followed, every text atom outside the masters is
// read in stream order.
#pragma once

#include <string>

#include "OfficeTextOptions.h"

class COle2Storage;

// Appends nothing and returns false when the "PowerPoint Document" stream cannot be read.
bool PowerPointBinaryToText(const COle2Storage& storage, const OfficeTextOptions& options,
                            std::string& utf8Text);
