// "extract": runs sxdoctext once per document on the committed docx, doc, xlsx
// and odt fixtures, each into a fresh segment made as the document reader makes
// it, and prints {"format","docs","docs_per_s","bytes"} per format (bytes: the
// answer's length, to show the text arrived). Start-up dominates these small
// documents, which is the point: the program starts once per document.
// Then the start-up cost of each extractor program the reader starts per
// document, on a tiny document of its kind made here (a few-byte HTML page for
// sxdoctext, a one-line PDF for sxformathelper), run 101 times:
// {"program","doc","runs","startup_cpu_ms_p50","startup_cpu_ms_p95","wall_ms_p50"},
// the CPU being the child's user + system time from its reaping (wait4), which the
// load of a shared machine does not inflate, the wall time from the spawn to the end.
// Programs are started as the reader starts them: CSpawnedProcess, a fresh segment.
// Usage: extract [docs per format [program [fixtures folder]]]
// (200, the sxdoctext of this build, tests/fixtures/office).
#include "ExtractBench.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchOutput.h"
#include "PdfFixture.h"
#include "SearchTiming.h"
#include "shm/ShareMemMgr.h"
#include "system/SpawnedProcess.h"

namespace {

constexpr int kDefaultDocs = 200;
constexpr size_t kSegmentSize = 1 << 20;
// The reader's smallest segment, which is what a few-byte document gets.
constexpr size_t kTinySegmentSize = 4096;
constexpr int kStartupRuns = 101;
// The reader's own waits for the start and the end of an extractor.
constexpr int kFinishWaitMs = 180000;

struct RunCost {
    double cpuMs = 0;
    double wallMs = 0;
};

// One extraction: the segment's answer length, or -1 when the program failed.
int32_t ExtractOnce(const QString& program, const QString& document, size_t segmentSize,
                    RunCost* cost = nullptr) {
    CShareMemMgr segment;
    if (!segment.CreateUnique(segmentSize)) {
        return -1;
    }
    const DocSegmentHeader header{0, 1};
    std::memcpy(segment.GetAddress(), &header, sizeof(header));
    QElapsedTimer clock;
    clock.start();
    CSpawnedProcess process;
    if (!process.Start(program, {QString::fromStdString(segment.GetName()), document}) ||
        !process.WaitForFinished(kFinishWaitMs) || process.Crashed() || process.ExitCode() != 0) {
        return -1;
    }
    if (cost != nullptr) {
        cost->wallMs = clock.nsecsElapsed() / 1e6;
        cost->cpuMs = process.CpuMicroseconds() / 1e3;
    }
    int32_t count = 0;
    std::memcpy(&count, segment.GetAddress(), sizeof(count));
    return count;
}

int RunFormats(int docs, const QString& program, const QString& fixtures) {
    for (const char* format : {"docx", "doc", "xlsx", "odt"}) {
        const QString document = fixtures + "/sample." + format;
        int32_t bytes = 0;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < docs; ++i) {
            bytes = ExtractOnce(program, document, kSegmentSize);
            if (bytes <= 0) {
                std::fprintf(stderr, "extract: no text from %s through %s\n", qPrintable(document),
                             qPrintable(program));
                return 1;
            }
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        std::fprintf(BenchOut(),
                     "{\"format\":\"%s\",\"docs\":%d,\"docs_per_s\":%.1f,\"bytes\":%d}\n", format,
                     docs, docs / seconds, bytes);
        std::fflush(BenchOut());
    }
    return 0;
}

struct TinyDocument {
    QString program;
    QString path;
};

// The tiny documents, one per extractor program, in folder; empty on a failure.
std::vector<TinyDocument> MakeTinyDocuments(const QString& doctext, const QString& folder) {
    const QString html = folder + "/tiny.html";
    const QString pdf = folder + "/tiny.pdf";
    QFile page(html);
    if (!page.open(QIODevice::WriteOnly) || page.write("<p>Hi</p>") != 9 ||
        !sxtest::WritePdf(pdf, "BT /F1 12 Tf 72 720 Td (Hello) Tj ET")) {
        return {};
    }
    return {{doctext, html}, {QStringLiteral(SX_FORMATHELPER_PROGRAM), pdf}};
}

// Runs the tiny document through its program kStartupRuns times and prints the
// program's start-up line.
bool RunStartup(const TinyDocument& tiny) {
    std::vector<double> cpuMs;
    std::vector<double> wallMs;
    for (int i = 0; i < kStartupRuns; ++i) {
        RunCost cost;
        if (ExtractOnce(tiny.program, tiny.path, kTinySegmentSize, &cost) <= 0) {
            std::fprintf(stderr, "extract: no text from %s through %s\n", qPrintable(tiny.path),
                         qPrintable(tiny.program));
            return false;
        }
        cpuMs.push_back(cost.cpuMs);
        wallMs.push_back(cost.wallMs);
    }
    std::fprintf(BenchOut(),
                 "{\"program\":\"%s\",\"doc\":\"%s\",\"runs\":%d,\"startup_cpu_ms_p50\":%.2f,"
                 "\"startup_cpu_ms_p95\":%.2f,\"wall_ms_p50\":%.2f}\n",
                 qPrintable(QFileInfo(tiny.program).fileName()),
                 qPrintable(QFileInfo(tiny.path).fileName()), kStartupRuns, Percentile(cpuMs, 0.5),
                 Percentile(cpuMs, 0.95), Percentile(wallMs, 0.5));
    std::fflush(BenchOut());
    return true;
}

}  // namespace

int RunExtractBench(int argc, char** argv) {
    const int docs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultDocs;
    const QString program = QString::fromLocal8Bit(argc > 2 ? argv[2] : SX_DOCTEXT_PROGRAM);
    const QString fixtures = QString::fromLocal8Bit(argc > 3 ? argv[3] : SX_OFFICE_FIXTURES);
    if (RunFormats(docs, program, fixtures) != 0) {
        return 1;
    }
    QTemporaryDir folder(QDir::tempPath() + "/serlix-extract-XXXXXX");
    const std::vector<TinyDocument> tinies =
        folder.isValid() ? MakeTinyDocuments(program, folder.path()) : std::vector<TinyDocument>();
    if (tinies.empty()) {
        std::fprintf(stderr, "extract: the tiny documents could not be written\n");
        return 1;
    }
    for (const TinyDocument& tiny : tinies) {
        if (!RunStartup(tiny)) {
            return 1;
        }
    }
    return 0;
}
