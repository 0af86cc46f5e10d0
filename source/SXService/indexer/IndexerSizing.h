// How many threads the indexer's parsing pools get and which documents count as
// large, both from the core count. Pure functions; any thread.
#pragma once

#include <QtGlobal>

struct IndexerSizing {
    int archivePool = 2;       // archive queue's pool limit
    int ompTeam = 1;           // large-document queue's OpenMP team size
    int smallPool = 1;         // small-document queue's pool limit
    qint64 parallelThreshold;  // bytes; larger documents that need an extractor are "large"
};

// cores: GetCoreCount() (never below 4).
IndexerSizing ComputeIndexerSizing(int cores);
