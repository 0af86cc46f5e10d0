// One case of the hostile set, run in a process of its own (a process keeps the
// data root it resolved first): the built index service indexes the case's folder
// with a new data root (CBenchService), sampled every 100 ms: the service's
// high-water mark, the largest sum of its helpers' (extractor programs and the
// OCR helper), and the data root's growth (its temporary folder with it). When
// the sum of all passes the memory limit, every process of the data root is ended
// at once and the case is reported as "oom". After the timeout the case is ended
// and reported as timed out, with the timeout as its seconds. Then each good file
// of the case's list (HostileSet.h) is searched for by its word in the index the
// service left; "indexed_good" counts those among the hits. Prints the case's
// HostileFigures line. Main thread; the sampler has a thread of its own.
#pragma once

#include <QString>

struct HostileCaseOptions {
    QString name;
    QString folder;    // the built case
    QString dataRoot;  // a new folder
    QString service;   // empty: the build's own
    int timeoutS = 900;
    qint64 memoryLimitBytes = 0;
};

// 0 when the figures were printed.
int RunHostileCase(const HostileCaseOptions& options, char** argv);
