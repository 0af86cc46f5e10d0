// Where the word segmenter's five data files live and how they are read.
//
// The files sit together in a "resources/segment" folder, looked up in this order:
//   1. <program folder>/resources/segment
//   2. <program folder>/../resources/segment   (an install with bin/ beside resources/)
//   3. the build tree's resources/segment       (tests and benchmarks run from the build)
// The first folder holding the main dictionary wins. The build copies the files there
// (source/libSearchEngine/CMakeLists.txt). They are read in place, never copied: an
// installed program folder may be read-only.
//
// Every file is UTF-8 text, one record per line, blank lines ignored; "\r\n" is accepted.
// Formats are described with the class that parses each file. Any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <string>
#include <string_view>

struct SegmentFiles {
    QString mainDict;   // "dict.txt": word frequency [tag]
    QString hmmModel;   // "hmm_model.utf8": see HmmModel.h
    QString userDict;   // "user.dict.utf8": word [frequency] [tag]
    QString idfTable;   // "idf.txt": word idf
    QString stopWords;  // "stop_words.utf8": one word per line
};

// The five files inside folder dir.
SegmentFiles SegmentFilesIn(const QString& dir);

// The first existing folder of the search order above; the last candidate when none
// exists (loading then reports which file is missing).
QString FindSegmentDir();

// Reads a whole file; false with a reason ("<path>: <why>") when it cannot be read.
bool ReadDataFile(const QString& path, QByteArray& bytes, std::string& error);

// Hands each non-blank line of text (without its line end, "\r\n" accepted) with its
// 1-based number to onLine, stopping at the first false; false when a handler said
// false (the handler sets the error).
using LineHandler = std::function<bool(int number, std::string_view line)>;
bool ForEachLine(std::string_view text, const LineHandler& onLine);

// ReadDataFile, then ForEachLine over the file; the views live for the call.
bool ReadTextLines(const QString& path, std::string& error, const LineHandler& onLine);

// A line split at runs of a separator, empty fields dropped: the first kMax fields,
// the last one and how many there are in all.
struct LineFields {
    static constexpr int kMax = 4;
    std::string_view items[kMax];
    std::string_view last;
    int count = 0;
};
LineFields SplitFields(std::string_view line, char separator);

// The line without leading and trailing ASCII white space.
std::string_view TrimAscii(std::string_view line);

// Parses a finite number; false for anything else.
bool ParseNumber(std::string_view field, double& value);
