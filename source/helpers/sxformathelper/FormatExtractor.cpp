// The run of sxformathelper (see FormatExtractor.h).
#include "FormatExtractor.h"

#include <unistd.h>

#include <QByteArray>
#include <QDebug>
#include <QStringList>
#include <clocale>
#include <exception>
#include <new>
#include <string_view>

#include "../sxdoctext/SegmentAnswer.h"
#include "FormatDispatch.h"
#include "shm/ShareMemMgr.h"
#include "system/LazyModule.h"

namespace {

// A segment must be larger than the header its creator wrote to take an answer.
constexpr size_t kMinUsableSegment = 8;

// Printed when the segment cannot take the answer; the second line is fixed.
constexpr const char* kNoSegmentLines[] = {
    "sxformathelper: the answer segment cannot be used",
    "1.3.2398",
    "sxformathelper: the segment is missing, cannot be mapped or holds 8 bytes or less",
    "sxformathelper: the text was not written",
};

void PrintNoSegment() {
    for (const char* line : kNoSegmentLines) {
        qDebug().noquote() << line;
    }
}

int RunSteps(const QStringList& arguments) {
    if (arguments.size() < 3) {
        return 1;
    }
    if (arguments.at(1) == QLatin1String("/eo")) {
        return 1;
    }
    CShareMemMgr segment;
    const bool usable = segment.open(arguments.at(1).toUtf8().constData()) &&
                        segment.GetAddress() != nullptr && segment.GetSize() > kMinUsableSegment;
    const QByteArray answer = ExtractAnswer(arguments.at(2));
    if (!usable) {
        PrintNoSegment();
        return 0;
    }
    WriteSegmentAnswer(segment.GetAddress(), segment.GetSize(),
                       std::string_view(answer.constData(), size_t(answer.size())));
    return 0;
}

// The arguments as the framework's application object gives them: each decoded
// from the locale's encoding.
QStringList DecodeArguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

}  // namespace

void initExtractorApplication() {
    // What the framework's application object would set up and the run can notice:
    // the locale (the encoding of arguments and paths) and the working folder.
    // Its event loop, plugin paths and names would only cost start-up time.
    std::setlocale(LC_ALL, "");
    const std::string folder = CLazyModule::ProgramFolder();
    // A folder that cannot be entered changes nothing: documents come with absolute paths.
    [[maybe_unused]] const int entered = folder.empty() ? -1 : ::chdir(folder.c_str());
}

int extractorMain(int argc, char** argv) {
    // Never run with borrowed rights: a set-id start could read others' files.
    if (::getuid() != ::geteuid() || ::getgid() != ::getegid()) {
        return 1;
    }
    initExtractorApplication();
    try {
        return RunSteps(DecodeArguments(argc, argv));
    } catch (const std::exception&) {
        // The caller sees the count its segment already holds (0): no text.
    }
    return 1;
}
