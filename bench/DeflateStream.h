// Deflate streams for the generated hostile documents: the compressed form of a
// long run of zero bytes (what a decompression bomb and a huge blank image are
// made of) and of short texts, with their CRC-32. Raw deflate for zip members,
// zlib-wrapped (RFC 1950) for PNG image data. Any thread.
#pragma once

#include <QByteArray>

// The deflate stream of size zero bytes, made chunk by chunk (no buffer of size
// bytes); about 1/1000 of size.
QByteArray DeflateZeros(qint64 size, bool zlibWrapped);
QByteArray DeflateBytes(const QByteArray& data, bool zlibWrapped);
quint32 Crc32OfZeros(qint64 size);
quint32 Crc32Of(const QByteArray& data);
