// sxformathelper SEGMENT DOCUMENT: writes the plain text of one special-format
// document into the shared-memory segment its caller created, then ends. It never
// creates or removes the segment, writes no file and keeps no log; it runs on the
// main thread only.
//
// Answer written into the segment (DocSegmentHeader, machine byte order):
//   offset 0, int32: n = the answer's byte count, at most segment size - 4, cut
//                    back so the text never ends inside a UTF-8 sequence
//   offset 4, n bytes: the UTF-8 text, no terminator; the rest is left as it was
// Exit status: 1 with fewer than two arguments, for the first argument "/eo", or
// when an error escapes the extraction or the write (nothing written then);
// 0 otherwise. A segment that is missing, unmappable or of 8 bytes or less is
// reported by four debug lines (standard error) after the extraction ran.
#pragma once

#include <cstddef>

class QByteArray;

int extractorMain(int argc, char** argv);
// Working directory, library search paths and identity of the application.
void initExtractorApplication();
// Writes the answer into a mapped segment region of more than 4 bytes; returns
// the count written.
size_t WriteAnswer(char* region, size_t regionSize, const QByteArray& answer);
