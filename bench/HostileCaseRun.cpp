// One case of the hostile set in this process (see HostileCaseRun.h).
#include "HostileCaseRun.h"

#include "BenchOutput.h"
#include "BenchService.h"
#include "DataRootSearches.h"
#include "HostileFigures.h"
#include "HostileSet.h"
#include "SearchTiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <vector>

#include "search/Search.h"
#include "settings/SettingAccess.h"

namespace {

// Short, so the case's index is complete soon after its end; the default draws 5-15 s.
constexpr int kCommitMs = 2000;
// A double, so the peaks divided by it in IndexCase keep their fractions.
constexpr double kMiB = 1024.0 * 1024.0;

struct GoodFile {
    QString path;  // absolute
    QString word;
};

void Fail(const QString& message) {
    std::fprintf(stderr, "serlix-bench hostile: %s\n", message.toUtf8().constData());
}

// Each line holds a path relative to the case's folder, a tab and a word. Anything that does not
// split into exactly two fields is skipped, such as the empty piece after the last newline. A list
// that cannot be opened gives no goods, and the case still runs.
std::vector<GoodFile> ReadGoodList(const QString& folder) {
    std::vector<GoodFile> goods;
    QFile list(GoodListPath(folder));
    if (!list.open(QIODevice::ReadOnly)) {
        Fail(QStringLiteral("cannot read %1").arg(list.fileName()));
        return goods;
    }
    for (const QByteArray& line : list.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 2) {
            goods.push_back({QDir(folder).filePath(QString::fromUtf8(fields[0])),
                             QString::fromUtf8(fields[1])});
        }
    }
    return goods;
}

// The good files that a search for their word finds.
int CountFound(const std::vector<GoodFile>& goods) {
    InitSettings();
    // Declared before the searches, which are given its address, so it is destroyed after them.
    TimingCallBack owner(0, TimingCallBack::Clock::now());
    const std::vector<std::unique_ptr<CSearch>> searches = LoadDataRootSearches(&owner, Fail);
    std::vector<CSearch*> handles;
    for (const auto& search : searches) {
        handles.push_back(search.get());
    }
    int found = 0;
    qint64 searchId = 0;
    // With no index loaded the loop runs over an empty list and the result is 0.
    for (const GoodFile& good : handles.empty() ? std::vector<GoodFile>() : goods) {
        const QueryTimes times = TimeQuery(handles, 0, good.word, 1, searchId, true);
        // A query that did not complete counts as not found. The hit must equal the good file's
        // path as a string.
        found += times.complete && HitPaths(handles, times).contains(good.path) ? 1 : 0;
    }
    for (CSearch* search : handles) {
        search->Close();
    }
    return found;
}

// Sets at most one of the three outcomes. The memory limit is tested first because passing it ends
// the service too, which would otherwise read as a service that ended by itself. It must run
// before End, while Running still tells how the wait finished.
void RecordOutcome(const CBenchService& service, bool done, const HostileCaseOptions& options,
                   HostileFigures& figures) {
    figures.oom = service.Sampler().LimitPassed();
    figures.serviceEnded = !done && !figures.oom && !service.Running();
    figures.timedOut = !done && !figures.oom && !figures.serviceEnded;
    if (figures.timedOut) {
        figures.seconds = options.timeoutS;
    }
}

void IndexCase(const HostileCaseOptions& options, const QString& program, const QString& folder,
               HostileFigures& figures) {
    CBenchService service(options.dataRoot, kCommitMs);
    CProcessSampler& sampler = service.Sampler();
    sampler.WatchFolder(options.dataRoot);
    // The limit is set before the service starts, so it holds from the first sample. The handler
    // keeps its own copy of the marker.
    const QByteArray marker = service.Marker();
    sampler.SetLimit(options.memoryLimitBytes, [marker] { CBenchService::EndProcesses(marker); });
    QElapsedTimer clock;
    clock.start();
    const bool done =
        service.Start(program) && service.IndexFolder(folder, options.timeoutS * 1000);
    // Read before the wait for the last commit, so that wait is not part of the case's seconds.
    figures.seconds = clock.nsecsElapsed() / 1e9;
    RecordOutcome(service, done, options, figures);
    if (service.Running()) {
        // What was indexed until now is counted too: after the last commit.
        service.WaitForLastCommit();
    }
    service.End();
    figures.servicePeakMb = sampler.LeadPeakBytes() / kMiB;
    figures.helperPeakMb = sampler.OthersPeakBytes() / kMiB;
    figures.tempPeakMb = sampler.FolderPeakBytes() / kMiB;
}

}  // namespace

int RunHostileCase(const HostileCaseOptions& options, char** argv) {
    // Comes before everything else here, since the process keeps the first data root it resolves.
    if (!CBenchService::UseNewDataRoot(options.dataRoot, kCommitMs)) {
        return 1;
    }
    int appArgc = 1;
    QCoreApplication app(appArgc, argv);
    // Empty when the folder does not exist. Links are resolved here because the good files' paths
    // are built from this folder and later compared with the hits.
    const QString folder = QFileInfo(options.folder).canonicalFilePath();
    const QString program = CBenchService::Program(options.service);
    if (folder.isEmpty() || program.isEmpty() || CBenchService::WriteIndexRules(folder).isEmpty()) {
        return 1;
    }
    HostileFigures figures;
    figures.caseName = options.name;
    const std::vector<GoodFile> goods = ReadGoodList(folder);
    figures.goodFiles = int(goods.size());
    IndexCase(options, program, folder, figures);
    // Searches only after IndexCase has ended the service, so its last commit is counted.
    figures.indexedGood = CountFound(goods);
    std::fprintf(BenchOut(), "%s\n", HostileLine(figures).constData());
    std::fflush(BenchOut());
    return 0;
}
