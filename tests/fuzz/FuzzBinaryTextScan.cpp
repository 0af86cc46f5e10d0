// libFuzzer target for the binary text scan: the input is one chunk given to the
// run finder (UTF-8 and UTF-16LE runs, the score window), and every kept run is
// scored and simplified as the scan does; the runs must stay inside the chunk
// and be valid UTF-8. Then the same bytes go through a whole-file scan with a small
// text limit.
#include <unistd.h>

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BinaryTextScan.h"

namespace {

const std::string& FilePath() {
    static const std::string path = [] {
        char folder[] = "/tmp/fuzz_binary_scan_XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            std::abort();
        }
        return std::string(folder) + "/chunk.bin";
    }();
    return path;
}

bool IsValidUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), int(text.size())).toUtf8() ==
           QByteArray(text.data(), int(text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t covered = 0;
    for (const TextRun& run : collectTextRuns(data, size)) {
        covered += run.byteLength;
        const float score = garbleScore(run.text);
        if (covered > size || !IsValidUtf8(run.text) || !(score >= 0.0f && score <= 1.0f)) {
            std::abort();
        }
        simplifyWhiteSpace(run.text);
    }
    std::FILE* file = std::fopen(FilePath().c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    std::freopen("/dev/null", "w", stdout);  // the scan echoes its lines
    scanBinaryText(FilePath(), 256);
    return 0;
}
