// "enumerate": a full enumeration (walker pool, index rules, change decisions,
// type counts and totals) of a generated tree of 50,000 small ".txt" files in
// 250 folders, handed to an indexer whose consumers are not started, so the time
// is the enumeration's own and not parsing or index writes. Prints
// {"files","files_per_s"}; two rounds with a fresh indexer each, the faster
// printed. The tree is made once and reused. Usage: enumerate [folder]
// (a "bench-data/enumerate" folder beside the program by default).
#include "EnumerateBench.h"

#include "BenchFolder.h"
#include "BenchOutput.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cstdio>

#include "core/AppPath.h"
#include "indexer/Enumer.h"
#include "indexer/Indexer.h"
#include "rules/IndexRule.h"
#include "rules/IndexRuleMgr.h"
#include "settings/SettingAccess.h"

namespace {

constexpr int kFolders = 250;
constexpr int kFilesPerFolder = 200;
constexpr int kRounds = 2;

// The pipeline logs to standard output; while it runs, its lines go to standard
// error so that standard output carries only the measurement.
class CLogToStderr {
public:
    CLogToStderr() : m_saved(dup(STDOUT_FILENO)) {
        std::fflush(BenchOut());
        dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    ~CLogToStderr() {
        std::fflush(BenchOut());
        if (m_saved >= 0) {
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
        }
    }
    CLogToStderr(const CLogToStderr&) = delete;
    CLogToStderr& operator=(const CLogToStderr&) = delete;

private:
    int m_saved;
};

bool MakeTree(const QString& tree) {
    const QString done = tree + "/.complete";
    if (QFile::exists(done)) {
        return true;
    }
    for (int d = 0; d < kFolders; ++d) {
        const QString dir = QStringLiteral("%1/d%2").arg(tree).arg(d);
        if (!QDir().mkpath(dir)) {
            return false;
        }
        for (int f = 0; f < kFilesPerFolder; ++f) {
            QFile file(QStringLiteral("%1/f%2.txt").arg(dir).arg(f));
            if (!file.open(QIODevice::WriteOnly) || file.write("some words of text\n") < 0) {
                return false;
            }
        }
    }
    QFile marker(done);
    return marker.open(QIODevice::WriteOnly);
}

bool IndexTextEverywhere() {
    CIndexRule rule;
    rule.Set(IndexRuleAll, {});
    AddFileType(".txt");
    const bool stored = SetFileTypeStat(".txt", 0) && SetFileTypeRule(".txt", rule.ToXml());
    CIndexRuleMgr::Instance()->Reload();
    return stored;
}

// One full enumeration; returns its seconds, or a negative value on a time-out.
double EnumerateOnce(const QString& lastType) {
    SetFileTypeStat(lastType, 0);
    CIndexer indexer;
    CEnumer enumer(&indexer);
    QElapsedTimer timer;
    timer.start();
    enumer.Start();
    // The last type of the list gets its final stat last.
    while (GetFileTypeStat(lastType) != 4) {
        if (timer.elapsed() > 600000) {
            return -1;
        }
        QThread::msleep(2);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    enumer.Stop();
    return seconds;
}

// The faster of the rounds in seconds; negative on a failure (reported).
double MeasureBest(const QString& tree) {
    CLogToStderr quiet;
    InitSettings();
    if (!IndexTextEverywhere()) {
        std::fprintf(stderr, "serlix-bench enumerate: cannot store the .txt rule\n");
        return -1;
    }
    CEnumer::SetVolumeSource([tree] { return QList<SRuleVolume>{{tree, GetPathDevice(tree)}}; });
    QStringList types;
    GetFileTypeList(types, true, false);
    double best = -1;
    for (int round = 0; round < kRounds; ++round) {
        const double seconds = EnumerateOnce(types.last());
        if (seconds < 0) {
            std::fprintf(stderr, "serlix-bench enumerate: the enumeration did not end\n");
            return -1;
        }
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

}  // namespace

int RunEnumerateBench(int argc, char** argv) {
    const QString folder = BenchFolder(argc, argv, "enumerate");
    const QString tree = folder + "/tree";
    if (!UseBenchDataRoot(folder) || !MakeTree(tree)) {
        std::fprintf(stderr, "serlix-bench enumerate: cannot make %s\n", tree.toUtf8().constData());
        return 1;
    }
    int appArgc = 1;
    QCoreApplication app(appArgc, argv);
    const double best = MeasureBest(tree);
    if (best < 0) {
        return 1;
    }
    const int files = GetFileTypeTotal(".txt");
    std::fprintf(BenchOut(), "{\"files\": %d, \"files_per_s\": %.0f}\n", files, files / best);
    return files == kFolders * kFilesPerFolder ? 0 : 1;
}
