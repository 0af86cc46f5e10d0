// Reader of .enex note exports: the texts inside the body of the first note, the
// part between the first "<en-note>" and the next "</en-note>", one text node per
// line. A file without "<en-note>" gives no text. The file is read up to its first
// NUL byte. One thread; throws nothing.
#pragma once

#include <QString>
#include <QtGlobal>

void extractEnex(QString& text, const QString& path, qint64 limit);
