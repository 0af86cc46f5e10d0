// Reader of .smm mind maps (JSON): every "text" member whose string value is one
// paragraph, "<p>...</p>", gives what stands between the tags, one per line: an
// object's own text, then its nested objects', then its arrays' (elements in file
// order), so a node's text comes before its children's. A file that is not JSON is
// searched for such members one string at a time, so a match never runs across
// nodes. Read up to its first NUL byte; a file larger than kMaxParsedBytes gives no
// text (FitsWholeParse, FormatText.h). One thread; throws nothing.
#pragma once

#include <QString>
#include <QtGlobal>

void extractSmm(QString& text, const QString& path, qint64 limit);
