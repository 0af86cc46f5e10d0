// The run of sxformathelper (see FormatHelper.h).
#include "FormatHelper.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "../sxdoctext/SegmentAnswer.h"
#include "FormatModules.h"
#include "PdfCore.h"
#include "PlainArgument.h"
#include "shm/ShareMemMgr.h"

namespace {

// A segment must be larger than the header its creator wrote to take an answer.
constexpr size_t kMinUsableSegment = 8;
// The PDF branch's text limit, in bytes (FormatText.h's kTextLimit).
constexpr int kPdfTextLimit = 6291456;

// Printed when the segment cannot take the answer; the second line is fixed.
constexpr const char* kNoSegmentLines[] = {
    "sxformathelper: the answer segment cannot be used",
    "1.3.2398",
    "sxformathelper: the segment is missing, cannot be mapped or holds 8 bytes or less",
    "sxformathelper: the text was not written",
};

void PrintNoSegment() {
    for (const char* line : kNoSegmentLines) {
        std::fprintf(stderr, "%s\n", line);
    }
}

CLazyModule& ReadersModule() {
    static CLazyModule module(kFormatReadersModule);
    return module;
}

// A module entry of type F, or an error that ends the run.
template <typename F>
F* ReadersEntry(const char* name) {
    F* entry = ReadersModule().Function<F>(name);
    if (entry == nullptr) {
        throw std::runtime_error(ReadersModule().Error());
    }
    return entry;
}

// The argument as UTF-8, as the framework would have decoded it.
std::string DecodeArgument(const char* argument, LocaleEncoding encoding) {
    if (IsPlainArgument(argument, encoding)) {
        return argument;
    }
    std::string decoded;
    CModuleResult result(decoded);
    result.Take(ReadersEntry<decltype(SxDecodeLocalArgument)>("SxDecodeLocalArgument")(
        argument, result.Sink()));
    return decoded;
}

bool IsPdfPath(const std::string& path) {
    static constexpr char kEnding[] = ".pdf";
    const size_t length = sizeof(kEnding) - 1;
    if (path.size() < length) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        const char c = path[path.size() - length + i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != kEnding[i]) {
            return false;
        }
    }
    return true;
}

// The UTF-8 bytes the library wrote, unchanged; empty when it gave no text.
std::string PdfAnswer(const std::string& path) {
    // Not zero-filled: only the bytes the library reports written are read, and
    // zeroing would touch all 6 MiB of pages for every PDF, however short its text.
    const std::unique_ptr<char[]> buffer(new char[kPdfTextLimit]);
    const int32_t written = GetPdfText(path.c_str(), buffer.get(), kPdfTextLimit);
    if (written <= 0) {
        return std::string();
    }
    return std::string(buffer.get(), size_t(std::min(written, kPdfTextLimit)));
}

std::string ExtractAnswer(const std::string& path) {
    if (IsPdfPath(path)) {
        return PdfAnswer(path);
    }
    std::string answer;
    CModuleResult result(answer);
    result.Take(ReadersEntry<decltype(SxExtractAnswer)>("SxExtractAnswer")(path.data(), path.size(),
                                                                           result.Sink()));
    return answer;
}

int RunSteps(int argc, char** argv) {
    if (argc < 3) {
        return 1;
    }
    const LocaleEncoding encoding = EncodingOfCodeset(::nl_langinfo(CODESET));
    const std::string segmentName = DecodeArgument(argv[1], encoding);
    if (segmentName == "/eo") {
        return 1;
    }
    CShareMemMgr segment;
    const bool usable = segment.open(segmentName.c_str()) && segment.GetAddress() != nullptr &&
                        segment.GetSize() > kMinUsableSegment;
    const std::string answer = ExtractAnswer(DecodeArgument(argv[2], encoding));
    if (!usable) {
        PrintNoSegment();
        return 0;
    }
    WriteSegmentAnswer(segment.GetAddress(), segment.GetSize(), answer);
    return 0;
}

void SetUpRun() {
    // Only the character type serves the run (the arguments' decoding): loading
    // every category costs a dozen files, and the environment's number format
    // could change how a reader parses numbers.
    std::setlocale(LC_CTYPE, "");
    const std::string folder = CLazyModule::ProgramFolder();
    // A folder that cannot be entered changes nothing: documents come with absolute paths.
    [[maybe_unused]] const int entered = folder.empty() ? -1 : ::chdir(folder.c_str());
}

}  // namespace

int RunFormatHelper(int argc, char** argv) {
    // Never run with borrowed rights: a set-id start could read others' files.
    if (::getuid() != ::geteuid() || ::getgid() != ::getegid()) {
        return 1;
    }
    SetUpRun();
    try {
        return RunSteps(argc, argv);
    } catch (const std::exception&) {
        // The caller sees the count its segment already holds (0): no text.
    }
    return 1;
}
