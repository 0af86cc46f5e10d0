// The reader of last resort: finds readable text inside arbitrary bytes. At every
// byte offset it looks for a run of at least four common characters encoded as
// UTF-8 or as UTF-16 little-endian, rates each run with a small logistic model over
// byte pairs, keeps the runs whose neighbourhood looks like text and returns them
// one per line (white space simplified) as UTF-8; every line also goes to standard
// output. The file is read in 50 MiB chunks that are scanned independently.
// Tables: BinaryScanTables.h. One thread; the tables are read-only.
#pragma once

#include <QtGlobal>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A candidate run of text inside a chunk.
struct TextRun {
    enum class Kind { Utf8, Utf16Le };
    Kind kind = Kind::Utf8;
    std::string text;       // the run as UTF-8
    size_t byteLength = 0;  // its length in the source bytes
};

// The shortest run worth rating, in characters.
constexpr int kMinRunChars = 4;
// Files are scanned in chunks of this size so that large ones never sit in memory whole.
constexpr size_t kScanChunkBytes = 52428800;

// Scans the file (path as UTF-8) and returns every kept run followed by a line feed.
// The scan stops after the line that brings the text to maxChars characters, so a
// huge binary cannot exhaust memory. Empty when the path is not a readable regular file.
std::string scanBinaryText(const std::string& utf8Path, qint64 maxChars);

// The length (1 to 3) of the accepted UTF-8 character at data[pos], 0 when there is none.
int utf8CharLength(const unsigned char* data, size_t length, size_t pos);
// The UTF-8 or UTF-16LE run starting at data[start] of at least minCount characters.
std::optional<TextRun> measureTextRun(const unsigned char* data, size_t length, size_t start,
                                      int minCount);
// The kept runs of one chunk, in order.
std::vector<TextRun> collectTextRuns(const unsigned char* data, size_t length,
                                     int minCount = kMinRunChars);
// 0..1, high when the run reads like text: 1 above 16 bytes, 0 below 4.
float garbleScore(const std::string& utf8);
// The run's text as QString::simplified would make it, as UTF-8.
std::string simplifyWhiteSpace(const std::string& utf8);
