// Page-by-page readers of zip documents whose pages are XML parts: OFD documents
// (.ofd: every part named Content.xml, the text of the elements whose local name
// contains TextCode) and diagrams (.eddx, .emmx: every part named page<digits>.xml,
// the text of the elements whose local name contains tp). Each text is one line.
// Both stop after the page with which the text reaches the limit (UTF-16 units).
// Throw CArchiveError when the document is not a readable zip. One thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

void extractOfd(QString& text, const QString& path, qint64 limit);
void extractEddx(QString& text, const QString& path, qint64 limit);

// One extracted page: parsed as UTF-8 up to its first NUL; appends one line per
// selected element.
void parseOfdPage(QString& text, const QByteArray& page);
void parseEddxPage(QString& text, const QByteArray& page);
