// "gui": the real main window of the search program (CSXGUI, offscreen unless
// --display is given, then on the display in DISPLAY) over the indexes of a data
// root that the index service filled (serlix-bench index --data DIR). The window
// starts as the program starts it (local JSON-RPC service, index loading); once
// loading has ended it prints {"rss_mb"} (this process's resident memory), then
// per query of the file, run --repeat times (default 10) as a user runs it (the
// pattern in the search box, Return; GuiQueryTimer.h), each run followed by a
// preview of one of its rows (GuiPreviewTimer.h):
//   {"pattern","hits","first_rows_ms_p50","first_rows_ms_p95","preview_ms_p50",
//    "preview_ms_p95","preview_file","preview_text_kb","longest_stall_ms"}
// first rows: Return to the first row in the result list; stall: the longest
// gap of a 16 ms heartbeat on the window's thread from Return to the search's
// end, the largest of the runs. preview: from the row made current (as a click
// or Down makes it) to the end of the preview's first paint after the pattern's
// hits were marked in its text (the window's preview timer, the text read from
// the index, loaded, its hits found and marked, the first hit shown); the row is
// the first from the top whose file is under 1 MB and whose text is not empty and
// under 1 MB, preview_file and preview_text_kb (its UTF-8 size) say which; -1
// when no row qualifies. Goals: first rows p50 <= 300 ms, p95 <= 550 ms, stall
// <= 150 ms, preview p95 <= 300 ms.
//
// Isolation: see BenchWindow.h (the folders in DIR/bench-gui-<pid>); message boxes are
// answered No (reported on standard error). Queries: see BenchQueryFile.h; type 0
// runs as the window's default type 2.
//
// Usage: gui --data DIR --queries FILE [--repeat N] [--display]
// Main thread.
#include "GuiBench.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchOutput.h"
#include "BenchQueryFile.h"
#include "BenchWindow.h"
#include "GuiPreviewTimer.h"
#include "GuiQueryTimer.h"
#include "SearchTiming.h"
#include "filetypes/LanguageSetup.h"
#include "front/SearchMgr.h"
#include "settings/SettingAccess.h"
#include "window/SXGUI.h"

namespace {

constexpr char kName[] = "gui";
constexpr int kQueryMs = 120000;

struct GuiOptions {
    QString dataRoot;
    QString queryFile;
    int repeat = 10;
    bool display = false;
};

void Fail(const QString& message) {
    std::fprintf(stderr, "serlix-bench gui: %s\n", message.toUtf8().constData());
}

bool ParseOptions(int argc, char** argv, GuiOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--display") == 0) {
            options.display = true;
        } else if (std::strcmp(argv[i], "--data") == 0 && hasValue) {
            options.dataRoot = QDir(QFile::decodeName(argv[++i])).absolutePath();
        } else if (std::strcmp(argv[i], "--queries") == 0 && hasValue) {
            options.queryFile = QFile::decodeName(argv[++i]);
        } else if (std::strcmp(argv[i], "--repeat") == 0 && hasValue) {
            options.repeat = qMax(1, std::atoi(argv[++i]));
        } else {
            Fail(QStringLiteral("unexpected argument '%1'").arg(QFile::decodeName(argv[i])));
            return false;
        }
    }
    if (options.dataRoot.isEmpty() || options.queryFile.isEmpty()) {
        Fail("usage: gui --data DIR --queries FILE [--repeat N] [--display]");
        return false;
    }
    return true;
}

double PercentileOr(const std::vector<double>& values, double fraction) {
    return values.empty() ? -1 : Percentile(values, fraction);
}

bool TimeQuery(CGuiQueryTimer& timer, CGuiPreviewTimer& previews, const BenchQuery& query,
               int repeat) {
    std::vector<double> firstRows;
    std::vector<double> previewMs;
    PreviewRun preview;
    double stall = 0;
    int hits = 0;
    for (int i = 0; i < repeat; ++i) {
        const GuiRun run = timer.Run(query.type, query.pattern, kQueryMs);
        if (!run.ended) {
            Fail(QStringLiteral("'%1' did not end").arg(query.pattern));
            return false;
        }
        hits = run.hits;
        stall = std::max(stall, run.longestGapMs);
        if (run.firstRowMs >= 0) {
            firstRows.push_back(run.firstRowMs);
        }
        preview = previews.Run(kQueryMs);
        if (!preview.ended) {
            Fail(QStringLiteral("the preview of '%1' was not painted").arg(preview.file));
            return false;
        }
        if (preview.ms >= 0) {
            previewMs.push_back(preview.ms);
        }
    }
    std::fprintf(BenchOut(),
                 "{\"pattern\": %s, \"hits\": %d, \"first_rows_ms_p50\": %.1f, "
                 "\"first_rows_ms_p95\": %.1f, \"preview_ms_p50\": %.1f, "
                 "\"preview_ms_p95\": %.1f, \"preview_file\": %s, \"preview_text_kb\": %.1f, "
                 "\"longest_stall_ms\": %.1f}\n",
                 JsonString(query.pattern).constData(), hits, PercentileOr(firstRows, 0.5),
                 PercentileOr(firstRows, 0.95), PercentileOr(previewMs, 0.5),
                 PercentileOr(previewMs, 0.95), JsonString(preview.file).constData(),
                 preview.textBytes / 1024.0, stall);
    std::fflush(BenchOut());
    return true;
}

int DriveWindow(const GuiOptions& options, const std::vector<BenchQuery>& queries) {
    InitSettings();
    SetupLanguage();
    QTimer answers;
    AnswerBenchBoxes(answers);
    bool ok = false;
    {
        CSXGUI window(false);
        if (LoadBenchWindow(window, Fail)) {
            std::fprintf(BenchOut(), "{\"rss_mb\": %.1f}\n", ResidentMb());
            std::fflush(BenchOut());
            CGuiQueryTimer timer(window);
            CGuiPreviewTimer previews(window);
            ok = true;
            for (const BenchQuery& query : queries) {
                ok = ok && TimeQuery(timer, previews, query, options.repeat);
            }
        }
        CSearchMgr::Instance()->CancelAll();
    }
    CSearchMgr::Instance()->Release();
    ReleaseSettings();
    return ok ? 0 : 1;
}

}  // namespace

int RunGuiBench(int argc, char** argv) {
    GuiOptions options;
    std::vector<BenchQuery> queries;
    if (!ParseOptions(argc, argv, options) || !ReadBenchQueries(options.queryFile, queries, Fail) ||
        !UseBenchDataRoot(options.dataRoot, Fail) ||
        !IsolateBenchWindow(options.dataRoot, kName, options.display, Fail)) {
        return 2;
    }
    int appArgc = 1;
    QApplication app(appArgc, argv);
    if (!HasInstallationKey(options.dataRoot, Fail)) {
        return 1;
    }
    UseBuiltLanguagesAndPort();
    const int result = DriveWindow(options, queries);
    QDir(BenchWindowFolder(options.dataRoot, kName)).removeRecursively();
    return result;
}
