// sxformathelper SEGMENT DOCUMENT: writes the plain text of one special-format
// document into the shared-memory segment its caller created, then ends. It never
// creates or removes the segment, writes no file and keeps no log; it runs on the
// main thread only.
//
// The program itself reads only PDFs (libPdfCore.so, loaded on the first one) and
// takes plain arguments as they are (PlainArgument.h); every other kind, and the
// decoding of other arguments, goes to libsxformatreaders.so (FormatModules.h), so
// a PDF's run loads neither QtCore nor ICU.
//
// Answer written into the segment: as SegmentAnswer.h (sxdoctext) lays out, an
// int32 byte count n then n bytes of UTF-8 text, cut to fit on a character boundary.
// Exit status: 1 with fewer than two arguments, for the first argument "/eo", or
// when an error escapes the extraction or the write (nothing written then);
// 0 otherwise. A segment that is missing, unmappable or of 8 bytes or less is
// reported by four lines on standard error after the extraction ran.
//
// Set-up of a run: the locale's character type from the environment (the encoding
// of arguments and paths) and the program's folder as the working folder; no
// application object of the framework, since nothing else of one would change what
// a run does. The run ends without the libraries' exit handlers (main.cpp).
#pragma once

int RunFormatHelper(int argc, char** argv);
