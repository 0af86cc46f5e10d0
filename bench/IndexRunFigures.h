// What one indexing run over a corpus measured, for the "index" and "recoll"
// benchmarks alike, and its JSON line. Any thread.
#pragma once

#include <QString>

struct IndexRunFigures {
    qint64 files = 0;       // documents present in the index afterwards
    qint64 bytes = 0;       // sizes of the files on disk those documents came from
    double seconds = 0;     // from the indexer's start until its work was done
    qint64 peakRss = 0;     // largest sum of the processes' high-water marks, bytes
    qint64 peakPss = 0;     // largest sampled sum of their proportional set sizes, bytes
    qint64 indexBytes = 0;  // the index files' sizes afterwards
    double cpuSeconds = 0;  // user + system time of the indexer and all it started
    double loadBefore = 0;  // the machine's 1-minute load average at the start
    double loadAfter = 0;   // and when the indexing was done
};

// Prints {"files","bytes","seconds","files_per_s","mb_per_s","peak_rss_mb",
// "peak_pss_mb","index_bytes","cpu_s","load_before","load_after"} as one line on
// standard output (MB = 2^20 bytes). The two peaks: ProcessSampler.h.
void PrintIndexRunLine(const IndexRunFigures& figures);

// The machine's 1-minute load average; -1 when it cannot be read.
double OneMinuteLoad();

// The summed sizes of the regular files below folder (symbolic links not followed).
qint64 FolderBytes(const QString& folder);
