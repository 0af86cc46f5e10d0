// The JSON lines' own standard output; see BenchOutput.h.
#include "BenchOutput.h"

#include <unistd.h>

namespace {
FILE* g_benchOut = stdout;
}  // namespace

void SeparateBenchOutput() {
    std::fflush(stdout);
    const int jsonFd = ::dup(STDOUT_FILENO);
    FILE* json = jsonFd >= 0 ? ::fdopen(jsonFd, "w") : nullptr;
    if (json == nullptr || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        return;  // everything stays on standard output
    }
    g_benchOut = json;
}

FILE* BenchOut() {
    return g_benchOut;
}
