// The OCR method of the HTTP programming interface: the recognised text of one
// image file named by the request's "file". Outside input chooses the path, so
// only a regular file whose canonical path (links resolved) has a suffix that,
// lower-cased, is exactly one of the image suffixes below is ever opened; for
// anything else nothing is opened and errno is 1: a name of another type (also
// "scan.xbmp"), a missing file, a FIFO, a device, a folder, a link to a file of
// another type. errno is also 1 when no text was recognised.
//
// Reply data: a request whose name is not of an image type echoes the whole
// request as "input"; otherwise "input" is {"file"} as received. "output" is
// {"text"}: the text with its white space simplified, empty on failure.
//
// Threads: any. The document reader waits for the OCR helper in a nested event
// loop on the calling thread: call it from a worker thread.
#pragma once

#include <QString>
#include <QVariantMap>

// The 18 suffixes whose files count as images, lower case.
bool IsOcrImageSuffix(const QString& suffix);

// Fills data and returns errno.
int RecogniseImageText(QVariantMap& data, const QVariantMap& input);
