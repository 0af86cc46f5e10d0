// Reader of .ced files, read as plain text: every line (without its line ending)
// followed by a line feed. The text codec is the locale's, or the Unicode encoding
// a byte-order mark names. Files larger than kMaxFileBytes give no text, like every
// single-file reader. One thread; throws nothing.
#pragma once

#include <QString>
#include <QtGlobal>

void extractCed(QString& text, const QString& path, qint64 limit);
