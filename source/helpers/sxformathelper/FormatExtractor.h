// sxformathelper SEGMENT DOCUMENT: writes the plain text of one special-format
// document into the shared-memory segment its caller created, then ends. It never
// creates or removes the segment, writes no file and keeps no log; it runs on the
// main thread only.
//
// Answer written into the segment: as SegmentAnswer.h (sxdoctext) lays out, an
// int32 byte count n then n bytes of UTF-8 text, cut to fit on a character boundary.
// Exit status: 1 with fewer than two arguments, for the first argument "/eo", or
// when an error escapes the extraction or the write (nothing written then);
// 0 otherwise. A segment that is missing, unmappable or of 8 bytes or less is
// reported by four debug lines (standard error) after the extraction ran.
#pragma once

int extractorMain(int argc, char** argv);
// The set-up of the run: the locale from the environment and the program's folder
// as the working folder. The program makes no application object of the
// framework: nothing else of one would change what a run does.
void initExtractorApplication();
