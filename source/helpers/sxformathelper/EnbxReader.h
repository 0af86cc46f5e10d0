// Reader of zipped slide files (.enbx): the document's name (every /Document/Name
// of the part Document.xml) comes first, then the texts of every Slide_*.xml part
// (//*/RichText/Text) in archive order; every part's texts are closed by an empty
// line. Only parts whose names end in ".xml" (that case) are read. Does not use the
// text limit. Throws CArchiveError when the document is not a readable zip.
// One thread.
#pragma once

#include <QString>
#include <QtGlobal>

void extractEnbx(QString& text, const QString& path, qint64 limit);
