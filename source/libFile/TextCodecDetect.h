// Picks the text codec for a file from its first bytes, in layers: a byte-order
// mark Qt knows; the byte-pattern guess for UTF-8 and UTF-16 (CEncodingDetector);
// uchardet for other charsets (its UTF guesses are not trusted); ICU's charset
// detection when it is more than 60% sure; else the locale's codec. Each call makes
// and frees its own detectors, so any thread may call it.
#pragma once

#include <QByteArray>

class QTextCodec;

// Never null unless Qt has no locale codec.
QTextCodec* DetectTextCodec(const QByteArray& head);
