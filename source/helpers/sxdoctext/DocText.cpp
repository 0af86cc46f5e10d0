// The office-document extractor's work (see DocText.h).
#include "DocText.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string_view>

#include "OfficeText.h"
#include "SegmentAnswer.h"
#include "shm/ShareMemMgr.h"

namespace {

// Printed when the segment is missing, cannot be mapped or is too small.
constexpr const char* kNoSegmentLines[] = {
    "sxdoctext: the answer segment cannot be used",
    "sxdoctext: the segment is missing, cannot be mapped or is smaller than 4 bytes",
    "sxdoctext: nothing was written",
};

void PrintNoSegment() {
    for (const char* line : kNoSegmentLines) {
        std::fputs(line, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
}

// "\t+\n" -> "\n": a run of tabs is dropped when a line feed follows it.
std::string DropTabsBeforeLineFeed(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '\t') {
            result.push_back(text[i++]);
            continue;
        }
        const size_t runEnd = text.find_first_not_of('\t', i);
        const size_t end = runEnd == std::string_view::npos ? text.size() : runEnd;
        if (end == text.size() || text[end] != '\n') {
            result.append(text.substr(i, end - i));
        }
        i = end;
    }
    return result;
}

// "\n{3,}" -> "\n\n".
std::string CollapseLineFeeds(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    size_t run = 0;
    for (const char c : text) {
        run = c == '\n' ? run + 1 : 0;
        if (run <= 2) {
            result.push_back(c);
        }
    }
    return result;
}

// The segment is opened only now, so a long extraction keeps no mapping open.
void HandBack(const char* segmentName, const std::string& text) {
    CShareMemMgr segment;
    if (!segment.open(segmentName) || segment.GetAddress() == nullptr || segment.GetSize() < 4) {
        PrintNoSegment();
        return;
    }
    WriteSegmentAnswer(segment.GetAddress(), segment.GetSize(), text);
}

int RunSteps(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: sxdoctext SEGMENT DOCUMENT\n", stderr);
        return 1;
    }
    const char* segmentName = argv[1];
    const std::string path = argv[2];
    std::string text;
    extractDocumentText(path, text);  // the failure flag is not consulted: any text goes on
    text = PostProcessText(text, isSpreadsheetExtension(DocumentExtension(path)));
    HandBack(segmentName, text);
    return 0;
}

}  // namespace

bool extractDocumentText(const std::string& path, std::string& text) {
    OfficeTextOptions options;
    options.tableStyle = 0;
    options.linkStyle = 0;
    options.listPrefix = " ";
    return !OfficeTextFromFile(path, options, text);
}

bool isSpreadsheetExtension(const std::string& extension) {
    return extension.compare(0, 4, ".xls") == 0 || extension.compare(0, 3, ".et") == 0;
}

std::string DocumentExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || name == "." || name == "..") {
        return std::string();
    }
    return name.substr(dot);
}

std::string PostProcessText(const std::string& text, bool spreadsheet) {
    if (spreadsheet) {
        return CollapseLineFeeds(DropTabsBeforeLineFeed(text));
    }
    return CollapseLineFeeds(text);
}

int RunDocText(int argc, char** argv) {
    // Never run with borrowed rights: a set-id start could read others' files.
    if (::getuid() != ::geteuid() || ::getgid() != ::getegid()) {
        std::fputs("sxdoctext: refusing to run set-user-id or set-group-id\n", stderr);
        return 1;
    }
    try {
        return RunSteps(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sxdoctext: %s\n", error.what());
    } catch (...) {
        std::fputs("sxdoctext: unknown error\n", stderr);
    }
    return 1;
}
