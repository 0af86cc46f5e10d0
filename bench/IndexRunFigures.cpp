// Figures of one indexing run and their JSON line (see IndexRunFigures.h).
#include "IndexRunFigures.h"

#include "BenchOutput.h"

#include <QDirIterator>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace {

// Turns the raw totals of a run into rates and one JSON line, and supplies two of the figures that
// callers put into the record: the load average and the size of a folder. The functions share no
// state, so the caller fills the record first and prints it last.
constexpr double kMegabyte = 1024.0 * 1024.0;

}  // namespace

void PrintIndexRunLine(const IndexRunFigures& figures) {
    // Keeps the rates finite, since JSON has no infinity; the "seconds" field still prints the raw
    // value. 52,428,800 bytes in 10 s print as 5.00 MB/s.
    const double seconds = figures.seconds > 0 ? figures.seconds : 1e-9;
    std::fprintf(BenchOut(),
                 "{\"files\":%lld,\"bytes\":%lld,\"seconds\":%.2f,\"files_per_s\":%.1f,"
                 "\"mb_per_s\":%.2f,\"peak_rss_mb\":%.1f,\"peak_pss_mb\":%.1f,\"index_bytes\":%lld,"
                 "\"cpu_s\":%.2f,\"load_before\":%.2f,\"load_after\":%.2f}\n",
                 static_cast<long long>(figures.files), static_cast<long long>(figures.bytes),
                 figures.seconds, double(figures.files) / seconds,
                 double(figures.bytes) / kMegabyte / seconds, double(figures.peakRss) / kMegabyte,
                 double(figures.peakPss) / kMegabyte, static_cast<long long>(figures.indexBytes),
                 figures.cpuSeconds, figures.loadBefore, figures.loadAfter);
    std::fflush(BenchOut());
}

double OneMinuteLoad() {
    double load = -1;
    // getloadavg returns how many samples it stored; a real load is never negative, so -1 stays
    // distinct from an idle machine's 0.
    return getloadavg(&load, 1) == 1 ? load : -1;
}

qint64 FolderBytes(const QString& folder) {
    qint64 sum = 0;
    // Without Hidden, dot files and the contents of dot folders would be missed. A folder that
    // does not exist yields 0.
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        sum += files.fileInfo().size();
    }
    return sum;
}
