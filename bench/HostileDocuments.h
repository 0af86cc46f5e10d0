// The documents of the hostile set (HostileSet.h): each made cheaply from a few
// bytes, a deflate stream of zeros or a sparse hole, yet costly to read naively.
// The scanned PDFs need a QGuiApplication (fonts, the PDF writer). Main thread.
#pragma once

#include <QString>

// A PNG that declares width x height 8-bit grey pixels, all zero: the IHDR chunk,
// one IDAT chunk with the zlib stream of the rows (a filter byte and width zero
// bytes each; about 1/1000 of that) and IEND.
bool WriteHugePng(const QString& path, quint32 width, quint32 height);
// A baseline JPEG of a few blank pixels whose frame header (SOF0) is made to
// declare width x height.
bool WriteHugeJpeg(const QString& path, quint16 width, quint16 height);
// A FreeMind mind map of at least bytes bytes: one root node with flat, short
// child nodes, many nodes per byte as a parser counts its cost.
bool WriteMindMap(const QString& path, qint64 bytes);
// A one-page PDF whose page is only an image of the given word (large) under a
// line of small text: no text layer, as a scanner makes it.
bool WriteScannedPdf(const QString& path, const QString& word);
// A valid one-page scanned PDF at the start of a file of bytes bytes: the rest
// is a hole (ftruncate), so the end holds no cross-reference table.
bool WriteSparsePdf(const QString& path, qint64 bytes);
// A Word document (Open XML) whose body is text.
bool WriteDocx(const QString& path, const QString& text);
// A zip of count members of size zero bytes each, one deflate stream for all.
bool WriteZipBomb(const QString& path, int count, qint64 size);
// A tar.bz2 holding count copies of one zip bomb of members x size bytes.
bool WriteNestedBomb(const QString& path, int count, int members, qint64 size);
