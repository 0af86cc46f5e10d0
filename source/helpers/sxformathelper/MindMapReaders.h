// Readers of zipped mind maps:
//   .xmind: the first part named content.json that holds a JSON array (walked for
//           "title"/"content" values), or the first content.xml (its title
//           elements), whichever comes first in the archive;
//   .mmap:  the first Document.xml, the PlainText attribute of every ap:Text element;
//   .lighten: the first content.json that holds a JSON object (walked as above).
// Part names compare without regard to case; one value per line. They do not use
// the text limit; a part larger than kMaxParsedBytes is skipped (FitsWholeParse,
// FormatText.h), and the walk goes on as past an unusable part. Throw CArchiveError when the
// document is not a readable zip. One thread.
#pragma once

#include <QString>
#include <QtGlobal>

void extractXmind(QString& text, const QString& path, qint64 limit);
void extractMmap(QString& text, const QString& path, qint64 limit);
void extractLighten(QString& text, const QString& path, qint64 limit);
