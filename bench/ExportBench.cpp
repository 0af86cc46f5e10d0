// "export": the real main window of the search program (offscreen) over the
// indexes of a data root that the index service filled (serlix-bench index --data
// DIR) searches for the pattern as a user does (search box, Return; type 2 unless
// --type is given) and waits for the search's end; then the export's writer (the
// task the export dialog runs on its worker thread) writes every hit of the result
// list to DIR/bench-export-<pid>.xlsx, which stays. Prints
//   {"file","hits","rows","seconds","rss_before_mb","peak_rss_mb"}
// hits: the search's hits; rows: the workbook's data rows; seconds: the writing;
// rss_before_mb: resident memory just before it; peak_rss_mb: the high-water mark
// of resident memory during it (reset just before). Goal: 10,000 hits in <= 2 s,
// peak at most 100 MB above before.
//
// Isolation: see BenchWindow.h (the folders in DIR/bench-export-<pid>, removed at
// the end); message boxes are answered No (reported on standard error).
//
// Usage: export --data DIR --pattern P [--type T]
// Main thread.
#include "ExportBench.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "BenchOutput.h"
#include "BenchQueryFile.h"
#include "BenchWindow.h"
#include "GuiQueryTimer.h"
#include "SearchTiming.h"
#include "filetypes/LanguageSetup.h"
#include "front/SearchMgr.h"
#include "settings/SettingAccess.h"
#include "window/ExportWriter.h"
#include "window/SXGUI.h"
#include "window/SearchMgrLookup.h"
#include "window/TreeWidget.h"

namespace {

constexpr char kName[] = "export";
constexpr int kQueryMs = 600000;

struct ExportOptions {
    QString dataRoot;
    QString pattern;
    int type = 2;
};

void Fail(const QString& message) {
    std::fprintf(stderr, "serlix-bench export: %s\n", message.toUtf8().constData());
}

bool ParseOptions(int argc, char** argv, ExportOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--data") == 0 && hasValue) {
            options.dataRoot = QDir(QFile::decodeName(argv[++i])).absolutePath();
        } else if (std::strcmp(argv[i], "--pattern") == 0 && hasValue) {
            options.pattern = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "--type") == 0 && hasValue) {
            options.type = std::atoi(argv[++i]);
        } else {
            Fail(QStringLiteral("unexpected argument '%1'").arg(QFile::decodeName(argv[i])));
            return false;
        }
    }
    if (options.dataRoot.isEmpty() || options.pattern.isEmpty()) {
        Fail("usage: export --data DIR --pattern P [--type T]");
        return false;
    }
    return true;
}

// Writes the list's hits and prints the figures; false when nothing was written.
bool TimeExport(CTreeWidget& list, const QString& file, const QString& pattern, int hits) {
    QList<CSearchHit> pending;
    QList<CSearchHit> taken;
    list.CopyHits(pending, taken);
    CSearchMgrLookup lookup(CSearchMgr::Instance());
    const std::atomic<bool> cancel{false};
    CExportWriter writer(lookup, cancel);
    const double before = ResidentMb();
    ResetPeakResident();
    QElapsedTimer clock;
    clock.start();
    const bool written = writer.Write(file, pattern, pending + taken);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!written) {
        Fail(QStringLiteral("the workbook %1 was not written").arg(file));
        return false;
    }
    std::fprintf(BenchOut(),
                 "{\"file\": %s, \"hits\": %d, \"rows\": %d, \"seconds\": %.3f, "
                 "\"rss_before_mb\": %.1f, \"peak_rss_mb\": %.1f}\n",
                 JsonString(file).constData(), hits, writer.Rows(), seconds, before,
                 PeakResidentMb());
    std::fflush(BenchOut());
    return true;
}

int DriveWindow(const ExportOptions& options) {
    InitSettings();
    SetupLanguage();
    QTimer answers;
    AnswerBenchBoxes(answers);
    bool ok = false;
    {
        CSXGUI window(false);
        if (LoadBenchWindow(window, Fail)) {
            CGuiQueryTimer timer(window);
            const GuiRun run = timer.Run(options.type, options.pattern, kQueryMs);
            const QString file =
                options.dataRoot + QStringLiteral("/bench-export-%1.xlsx").arg(getpid());
            ok = run.ended &&
                 TimeExport(*window.findChild<CTreeWidget*>(), file, options.pattern, run.hits);
            if (!run.ended) {
                Fail(QStringLiteral("'%1' did not end").arg(options.pattern));
            }
        }
        CSearchMgr::Instance()->CancelAll();
    }
    CSearchMgr::Instance()->Release();
    ReleaseSettings();
    return ok ? 0 : 1;
}

}  // namespace

int RunExportBench(int argc, char** argv) {
    ExportOptions options;
    if (!ParseOptions(argc, argv, options) || !UseBenchDataRoot(options.dataRoot, Fail) ||
        !IsolateBenchWindow(options.dataRoot, kName, false, Fail)) {
        return 2;
    }
    int appArgc = 1;
    QApplication app(appArgc, argv);
    if (!HasInstallationKey(options.dataRoot, Fail)) {
        return 1;
    }
    UseBuiltLanguagesAndPort();
    const int result = DriveWindow(options);
    QDir(BenchWindowFolder(options.dataRoot, kName)).removeRecursively();
    return result;
}
