// "hostile": builds the hostile set (HostileSet.h) in a temporary folder (below
// TMPDIR, else /tmp: a folder the service indexes, so no tmpfs), has the built
// index service index each case in a process of its own (HostileCaseRun.h) and
// prints each case's line and then the whole set's (HostileFigures.h): goods
// summed, seconds summed, peaks the largest of the cases'.
//
// Usage: hostile [--case NAME] [--timeout S] [--data DIR] [--memory-limit-mb N]
// [--service PROGRAM]
//   --case     run one case only (default: all, in the set's order)
//   --timeout  seconds after which a case is ended and reported "timed_out"
//              (default 900)
//   --data     a new or empty folder for each case's data root (its temporary
//              folder within), "data-<case>", removed after the case but for its
//              service's output, kept as "<case>.service.out" (default: in the
//              temporary folder, removed with it). Put it on a size-limited file
//              system for the archive bomb on a service that extracts up to the
//              free space.
//   --memory-limit-mb  the sum of the case's processes' peaks at which the case is
//              ended and reported "oom" (default 8192)
// A case's process is ended when it has not reported 300 s after its timeout.
// A case's process is this program run as "hostile --run-case NAME --folder DIR
// --data-root DIR2" with the other options but --case and --data.
// Main thread.
#include "HostileBench.h"

#include "BenchOutput.h"
#include "BenchService.h"
#include "HostileCaseRun.h"
#include "HostileFigures.h"
#include "HostileSet.h"

#include <sys/stat.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// What a case's process may take beyond its timeout: the service's start, the
// last commit, the searches.
constexpr int kCaseSlackS = 300;
constexpr qint64 kMiB = 1024 * 1024;

struct HostileOptions {
    QStringList cases;
    QString data;
    HostileCaseOptions run;  // the options every case's process gets
    bool inProcess = false;  // this is a case's process ("--run-case")
};

void Fail(const QString& message) {
    std::fprintf(stderr, "serlix-bench hostile: %s\n", message.toUtf8().constData());
}

int PrintUsage() {
    std::fprintf(stderr,
                 "usage: hostile [--case NAME] [--timeout S] [--data DIR] "
                 "[--memory-limit-mb N] [--service PROGRAM]\ncases: %s\n"
                 "helper_peak_rss_mb: the largest sum, over one sample, of the high-water "
                 "marks of the live helper processes (extractor programs, OCR helper)\n"
                 "goals: %s\n",
                 HostileCaseNames().join(", ").toUtf8().constData(),
                 HostileGoals().toUtf8().constData());
    return 2;
}

bool ParseOption(const char* name, const QString& value, HostileOptions& options) {
    bool ok = true;
    if (std::strcmp(name, "--case") == 0) {
        options.cases = QStringList{value};
        ok = HostileCaseNames().contains(value);
    } else if (std::strcmp(name, "--timeout") == 0) {
        options.run.timeoutS = value.toInt(&ok);
    } else if (std::strcmp(name, "--data") == 0) {
        options.data = QDir(value).absolutePath();
    } else if (std::strcmp(name, "--memory-limit-mb") == 0) {
        options.run.memoryLimitBytes = value.toLongLong(&ok) * kMiB;
    } else if (std::strcmp(name, "--service") == 0) {
        options.run.service = value;
    } else if (std::strcmp(name, "--run-case") == 0) {
        options.run.name = value;
        options.inProcess = true;
    } else if (std::strcmp(name, "--folder") == 0) {
        options.run.folder = value;
    } else if (std::strcmp(name, "--data-root") == 0) {
        options.run.dataRoot = QDir(value).absolutePath();
    } else {
        return false;
    }
    return ok;
}

bool ParseOptions(int argc, char** argv, HostileOptions& options) {
    options.cases = HostileCaseNames();
    options.run.memoryLimitBytes = 8192 * kMiB;
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc || !ParseOption(argv[i], QFile::decodeName(argv[i + 1]), options)) {
            Fail(QStringLiteral("unexpected argument '%1'").arg(QFile::decodeName(argv[i])));
            return false;
        }
    }
    return options.run.timeoutS > 0;
}

QStringList CaseArguments(const HostileCaseOptions& run) {
    QStringList arguments{QStringLiteral("hostile"),
                          QStringLiteral("--run-case"),
                          run.name,
                          QStringLiteral("--folder"),
                          run.folder,
                          QStringLiteral("--data-root"),
                          run.dataRoot,
                          QStringLiteral("--timeout"),
                          QString::number(run.timeoutS),
                          QStringLiteral("--memory-limit-mb"),
                          QString::number(run.memoryLimitBytes / kMiB)};
    if (!run.service.isEmpty()) {
        arguments << QStringLiteral("--service") << run.service;
    }
    return arguments;
}

// Runs the case's process and reads its line; a process that does not report in
// time is ended, with every process of its data root.
HostileFigures RunCaseProcess(const HostileCaseOptions& run) {
    HostileFigures figures;
    figures.caseName = run.name;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), CaseArguments(run));
    if (!process.waitForFinished((run.timeoutS + kCaseSlackS) * 1000)) {
        Fail(QStringLiteral("the case %1 did not report in time").arg(run.name));
        process.kill();
        process.waitForFinished(10000);
        CBenchService::EndProcesses("XDG_DATA_HOME=" + QFile::encodeName(run.dataRoot));
        figures.timedOut = true;
        figures.seconds = run.timeoutS;
        return figures;
    }
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    if (!ParseHostileLine(lines.last(), figures)) {
        Fail(QStringLiteral("the case %1 gave no figures").arg(run.name));
        figures.failed = true;
    }
    return figures;
}

// Keeps the service's output of the case and removes the rest of its data root.
void KeepServiceOutput(const QString& data, const HostileCaseOptions& run) {
    const QString kept = QDir(data).filePath(run.name + ".service.out");
    QFile::remove(kept);
    QFile::rename(QDir(run.dataRoot).filePath("bench-service.out"), kept);
    QDir(run.dataRoot).removeRecursively();
}

HostileFigures RunCase(const QString& set, const QString& data, const QString& name,
                       HostileCaseOptions run) {
    run.name = name;
    run.folder = QDir(set).filePath(name);
    run.dataRoot = QDir(data).filePath("data-" + name);
    QElapsedTimer clock;
    clock.start();
    HostileFigures figures;
    figures.caseName = name;
    figures.failed = !BuildHostileCase(name, run.folder);
    std::fprintf(stderr, "serlix-bench hostile: %s built in %.1f s\n", name.toUtf8().constData(),
                 clock.nsecsElapsed() / 1e9);
    if (!figures.failed) {
        figures = RunCaseProcess(run);
        KeepServiceOutput(data, run);
    }
    QDir(run.folder).removeRecursively();
    QFile::remove(GoodListPath(run.folder));
    return figures;
}

bool UsableData(const QString& data) {
    const QDir dir(data);
    if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        Fail(QStringLiteral("%1 is not empty: give a new folder").arg(data));
        return false;
    }
    return QDir().mkpath(data);
}

int RunSet(const HostileOptions& options) {
    const QTemporaryDir set;
    const QString data = options.data.isEmpty() ? set.filePath("data") : options.data;
    if (!set.isValid() || !UsableData(data)) {
        return 1;
    }
    std::vector<HostileFigures> results;
    for (const QString& name : options.cases) {
        results.push_back(RunCase(set.path(), data, name, options.run));
        std::fprintf(BenchOut(), "%s\n", HostileLine(results.back()).constData());
        std::fflush(BenchOut());
    }
    std::fprintf(BenchOut(), "%s\n", HostileSetLine(SumHostileFigures(results)).constData());
    std::fflush(BenchOut());
    return 0;
}

}  // namespace

int RunHostileBench(int argc, char** argv) {
    HostileOptions options;
    if (!ParseOptions(argc, argv, options)) {
        return PrintUsage();
    }
    if (options.inProcess) {
        return RunHostileCase(options.run, argv);
    }
    // The scanned pages are drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    umask(077);
    int appArgc = 1;
    QGuiApplication app(appArgc, argv);
    return RunSet(options);
}
