// "extract": runs sxdoctext once per document on the committed docx, doc, xlsx
// and odt fixtures, each into a fresh segment made as the document reader makes
// it, and prints {"format","docs","docs_per_s","bytes"} per format (bytes: the
// answer's length, to show the text arrived). Start-up dominates these small
// documents, which is the point: the program starts once per document.
// Usage: extract [docs per format [program [fixtures folder]]]
// (200, the sxdoctext of this build, tests/fixtures/office).
#include "ExtractBench.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchOutput.h"
#include "shm/ShareMemMgr.h"

extern char** environ;

namespace {

constexpr int kDefaultDocs = 200;
constexpr size_t kSegmentSize = 1 << 20;

// One extraction: the segment's answer length, or -1 when the program failed.
int32_t ExtractOnce(const std::string& program, const std::string& document) {
    CShareMemMgr segment;
    if (!segment.CreateUnique(kSegmentSize)) {
        return -1;
    }
    const int32_t header[2] = {0, 1};
    std::memcpy(segment.GetAddress(), header, sizeof(header));
    std::string name = segment.GetName();
    std::string path = document;
    std::string file = program;
    char* arguments[] = {&file[0], &name[0], &path[0], nullptr};
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    int32_t count = 0;
    std::memcpy(&count, segment.GetAddress(), sizeof(count));
    return count;
}

}  // namespace

int RunExtractBench(int argc, char** argv) {
    const int docs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultDocs;
    const std::string program = argc > 2 ? argv[2] : SX_DOCTEXT_PROGRAM;
    const std::string fixtures = argc > 3 ? argv[3] : SX_OFFICE_FIXTURES;
    for (const char* format : {"docx", "doc", "xlsx", "odt"}) {
        const std::string document = fixtures + "/sample." + format;
        int32_t bytes = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < docs; ++i) {
            bytes = ExtractOnce(program, document);
            if (bytes <= 0) {
                std::fprintf(stderr, "extract: no text from %s through %s\n", document.c_str(),
                             program.c_str());
                return 1;
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(BenchOut(),
                     "{\"format\":\"%s\",\"docs\":%d,\"docs_per_s\":%.1f,\"bytes\":%d}\n", format,
                     docs, docs / seconds, bytes);
        std::fflush(BenchOut());
    }
    return 0;
}
