// Builds the hit list's record of one hit range from the viewer's text string: its
// block, positions, a one-line snippet and a context of the hit's line (or of up
// to eleven short lines) cut to about 240 characters on each side. Document text
// is HTML-escaped before it becomes rich text, so its markup loads nothing; the
// plain text is cut before it is escaped, so no entity or tag is split.
// Pure functions, any thread.
#pragma once

#include "preview/FileElementInfo.h"
#include "preview/HitScan.h"

class CTextLines;

class CHitRecord {
public:
    static CFileElementInfo::Hit Make(const QString& text, const CTextLines& lines,
                                      const HitRange& range, const QString& colorName);
    static QString Snippet(const QString& text, int start, int end, const QString& colorName);
    static QString Context(const QString& text, const CTextLines& lines, int start, int end,
                           const QString& colorName);
};
