// serlix-bench: one program for every benchmark, a subcommand each. Every
// subcommand prints one JSON line per measurement on standard output; what
// the libraries log there goes to standard error.
// Usage: serlix-bench <subcommand> [arguments]
#include "BenchOutput.h"
#include "EnumerateBench.h"
#include "ExportBench.h"
#include "ExtractBench.h"
#include "GuiBench.h"
#include "HistoryBench.h"
#include "HostileBench.h"
#include "HttpBench.h"
#include "IndexBench.h"
#include "OcrBench.h"
#include "PreviewBench.h"
#include "PreviewImageBench.h"
#include "QueryBench.h"
#include "RecollBench.h"
#include "RemoteBench.h"
#include "SearchBench.h"
#include "TokenizeBench.h"
#include "WriteBench.h"

#include <cstdio>
#include <cstring>

namespace {

// Turns the command line into a single function call: main looks up the first argument in one
// table of names and function pointers and returns the chosen function's result as the exit
// status. The usage text is printed from the same table, so a new row is runnable and listed at
// once. Standard output is set apart before the lookup, because the benchmarks print their
// measurements through it.
struct Subcommand {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
};

// The lookup takes the first row that matches, so names have to differ. Adjacent string literals
// join into one summary; a line that continues needs its space inside the quotes.
const Subcommand kSubcommands[] = {
    {"tokenize", RunTokenizeBench, "MB/s of each tokenizer module on English and Chinese text"},
    {"search", RunSearchBench,
     "first-batch and total times of each search type on 100,000 documents"},
    {"write", RunWriteBench,
     "documents/s added on one thread through the index service's writer (encrypted)"},
    {"extract", RunExtractBench, "documents/s through the office-document extractor program"},
    {"ocr", RunOcrBench, "ms and peak memory of the OCR engine on one line and an A4 page"},
    {"enumerate", RunEnumerateBench,
     "files/s of a full enumeration of a 50,000-file tree handed to an indexer"},
    {"query", RunQueryBench,
     "times of the queries of a file on the indexes of a data root (--data, --queries)"},
    {"index", RunIndexBench,
     "files/s, MB/s and peak memory of the index service over a folder (--root, --data)"},
    {"recoll", RunRecollBench,
     "the same figures for Recoll's indexer over a folder (--root, --conf), for comparison"},
    {"http", RunHttpBench,
     "the HTTP programming interface against the same calls in-process, on the indexes of a "
     "data root (--data, --queries)"},
    {"gui", RunGuiBench,
     "first-row times and stalls of searches typed into the real main window, on the indexes "
     "of a data root (--data, --queries)"},
    {"export", RunExportBench,
     "seconds and peak memory of the result list's export of one search of the real main "
     "window, on the indexes of a data root (--data, --pattern)"},
    {"preview", RunPreviewBench,
     "first page, all hits, find, stalls and memory of the preview's text viewer on 1 MB, "
     "50 MB and 16 MB one-line texts written into an index of its own [folder]"},
    {"preview-image", RunPreviewImageBench,
     "tab time, memory and stalls of the preview's image tab on large JPEGs, a PNG bomb and a "
     "truncated file [folder]"},
    {"remote", RunRemoteBench,
     "the remote-search client against the real server on loopback: first rows and total of "
     "a search of N hits (--hits, 10,000), 1,000 lookups cold and warm, peak memory after "
     "1,000 texts of 1 MiB"},
    {"hostile", RunHostileBench,
     "the index service over hostile documents: good files indexed, peaks, seconds, temp "
     "(hostile --help)"},
    {"history", RunHistoryBench,
     "the quick-history window over N records (--rows, 100,000): first showing, one record "
     "added, a group of 10,000 cleared"},
};

// Writes to standard error, which leaves standard output to the JSON lines, and returns 2 so that
// main can pass it on as the exit status for a missing or an unknown subcommand.
int PrintUsage() {
    std::fprintf(stderr, "usage: serlix-bench <subcommand>\nsubcommands:\n");
    for (const Subcommand& subcommand : kSubcommands) {
        // Names are padded to 12 columns but not cut: "preview-image" has 13 characters and moves
        // its summary one column to the right.
        std::fprintf(stderr, "  %-12s %s\n", subcommand.name, subcommand.summary);
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    SeparateBenchOutput();
    // Without arguments argv[1] is a null pointer, which strcmp must not get.
    if (argc < 2) {
        return PrintUsage();
    }
    for (const Subcommand& subcommand : kSubcommands) {
        // The whole name must match, case included, so "preview" does not select "preview-image".
        if (std::strcmp(argv[1], subcommand.name) == 0) {
            // Dropping the program's name makes the subcommand's name its argv[0]. For
            // "serlix-bench write 500", argc goes from 3 to 2 and the function finds "500" in
            // argv[1].
            return subcommand.run(argc - 1, argv + 1);
        }
    }
    std::fprintf(stderr, "serlix-bench: unknown subcommand '%s'\n", argv[1]);
    return PrintUsage();
}
