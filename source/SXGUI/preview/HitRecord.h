// Builds the hit list's record of one hit range from the viewer's text string: its
// block, positions, a one-line snippet and a context of the hit's line (or of up
// to eleven short lines) cut to about 240 characters on each side. Document text
// is HTML-escaped before it becomes rich text, so its markup loads nothing; the
// plain text is cut before it is escaped, so no entity or tag is split.
// The hit is bold with a class for its kind and no colour of its own: whoever shows
// a record gives the class its colour in the style in force (StyleSheet), so a
// list made in one style still reads after a switch to another.
// Pure functions, any thread.
#pragma once

#include <QColor>

#include "preview/FileElementInfo.h"
#include "preview/HitScan.h"

class CTextLines;

// A hit of the search pattern or of the find bar.
enum class HitMark { Pattern, Find };

class CHitRecord {
public:
    static CFileElementInfo::Hit Make(const QString& text, const CTextLines& lines,
                                      const HitRange& range, HitMark mark);
    static QString Snippet(const QString& text, int start, int end, HitMark mark);
    static QString Context(const QString& text, const CTextLines& lines, int start, int end,
                           HitMark mark);
    // A rich-text style sheet that colours the hits of records.
    static QString StyleSheet(const QColor& pattern, const QColor& find);
};
