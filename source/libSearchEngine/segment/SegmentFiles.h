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

#include <QString>
#include <string>
#include <vector>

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

// A data file split into non-blank lines (without line ends) with their 1-based numbers.
struct TextLine {
    int number;
    std::string text;
};

// Reads a whole file; false with a reason ("<path>: <why>") when it cannot be read.
bool ReadTextLines(const QString& path, std::vector<TextLine>& lines, std::string& error);

// Splits a line at runs of the separator, dropping empty fields.
std::vector<std::string> SplitFields(const std::string& line, char separator);

// Parses a finite number; false for anything else.
bool ParseNumber(const std::string& field, double& value);
