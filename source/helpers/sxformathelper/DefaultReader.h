// The reader of every ending no other reader claims: the binary text scan
// (BinaryTextScan.h), stopped at the text limit. The product's own programs
// (sxgui, sxservice, the helpers...), known by their exact base name in any letter
// case, give no text. One thread; throws nothing of its own.
#pragma once

#include <QString>
#include <QtGlobal>

void extractDefault(QString& text, const QString& path, qint64 limit);
// Whether the base name (the file name up to its first ".") is one of the product's own.
bool IsProductFileName(const QString& path);
