// The OpenMP thread count; see the header.
#include "window/WorkerThreadCount.h"

#include <omp.h>

#include <QString>
#include <QtGlobal>

#include "log/Logger.h"
#include "system/SystemUtil.h"

// Halves the core count with integer division, then clamps it: 3 cores give 1, raised to 2; 10
// give 5; 32 give 16, cut to 12.
int OpenMpThreadsFor(int cores) {
    return qBound(2, cores * 50 / 100, 12);
}

int SetupOpenMpThreads() {
    const int cores = GetCoreCount();
    SX_LOG(QStringLiteral("Logical cores: %1.").arg(cores));
    const int threads = OpenMpThreadsFor(cores);
    omp_set_dynamic(1);
    omp_set_num_threads(threads);
    return threads;
}
