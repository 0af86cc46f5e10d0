// The reader of every ending no other reader claims: the binary text scan
// (BinaryTextScan.h), stopped at the text limit. The product's own programs
// (sxgui, sxservice, the helpers...), known by their exact base name in any letter
// case, give no text. Neither does a zip, told by its first bytes or by the end
// record of its directory (a damaged office document the office extractor could
// not read, most often): its raw bytes are compressed members and a directory of
// member names, so a scan would find only "mimetype…PK" junk.
// One thread; throws nothing of its own.
#pragma once

#include <QString>
#include <QtGlobal>

void extractDefault(QString& text, const QString& path, qint64 limit);
// Whether the base name (the file name up to its first ".") is one of the product's own.
bool IsProductFileName(const QString& path);
// Starts with a zip signature, or holds a zip's end record in its last 64 KiB.
bool IsZipPackage(const QString& path);
