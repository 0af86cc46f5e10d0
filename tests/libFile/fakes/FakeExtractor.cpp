// A stand-in for the extractor programs in tests: started as "<program> SEGMENT
// DOCUMENT" like them, it behaves as FAKE_EXTRACTOR_MODE (a build-time setting)
// says:
//   echo     writes an answer into the segment: the bytes of "DOCUMENT.answer" when
//            that file exists, else the document's own bytes (cut at segment size - 4)
//   hang     never ends by itself
//   crash    aborts without writing
//   garbage  writes an answer length the segment cannot hold and random bytes
//   junk     writes a believable answer length (half the segment) over bytes that
//            are no text: invalid UTF-8, NULs and other control bytes
//   silent   exits with status 0 without writing anything
// Each run appends "<program name> <pid> <document>" to the file named by the
// environment variable FAKE_EXTRACTOR_LOG, when set, before it does anything else.
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "shm/ShareMemMgr.h"

namespace {

void LogRun(const char* program, const char* document) {
    const char* logPath = std::getenv("FAKE_EXTRACTOR_LOG");
    if (logPath == nullptr) {
        return;
    }
    std::string name = program;
    name = name.substr(name.find_last_of('/') + 1);
    std::ofstream(logPath, std::ios::app) << name << ' ' << ::getpid() << ' ' << document << '\n';
}

std::string ReadWhole(const std::string& path, bool* found) {
    std::ifstream in(path, std::ios::binary);
    *found = bool(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Echo(CShareMemMgr& segment, const std::string& document) {
    bool found = false;
    std::string answer = ReadWhole(document + ".answer", &found);
    if (!found) {
        answer = ReadWhole(document, &found);
    }
    const size_t room = segment.GetSize() - 4;
    const int32_t length = int32_t(answer.size() < room ? answer.size() : room);
    std::memcpy(segment.GetAddress() + 4, answer.data(), size_t(length));
    std::memcpy(segment.GetAddress(), &length, sizeof(length));
    return 0;
}

int Garbage(CShareMemMgr& segment) {
    const int32_t length = int32_t(segment.GetSize());  // one more than size - 4 allows
    for (size_t i = 4; i < segment.GetSize(); ++i) {
        segment.GetAddress()[i] = char(std::rand());
    }
    std::memcpy(segment.GetAddress(), &length, sizeof(length));
    return 0;
}

int Junk(CShareMemMgr& segment) {
    static const char kJunk[] = "\xC3\x28\xFF\xFE\x01\x02\x80\x9F\x1B\xED\xA0\x80\xF8";
    const int32_t length = int32_t((segment.GetSize() - 4) / 2);
    for (int32_t i = 0; i < length; ++i) {
        segment.GetAddress()[4 + i] = kJunk[size_t(i) % (sizeof(kJunk) - 1)];
    }
    std::memcpy(segment.GetAddress(), &length, sizeof(length));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return 1;
    }
    LogRun(argv[0], argv[2]);
    const std::string mode = FAKE_EXTRACTOR_MODE;
    if (mode == "hang") {
        for (;;) {
            ::pause();
        }
    }
    if (mode == "crash") {
        std::abort();
    }
    if (mode == "silent") {
        return 0;
    }
    CShareMemMgr segment;
    if (!segment.open(argv[1]) || segment.GetSize() < 8) {
        return 1;
    }
    if (mode == "junk") {
        return Junk(segment);
    }
    return mode == "echo" ? Echo(segment, argv[2]) : Garbage(segment);
}
