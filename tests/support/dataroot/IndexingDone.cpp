// The wait until a sync's indexing is done (see IndexingDone.h). Polls every few
// milliseconds, running the caller's event loop in between, up to a deadline.
#include "IndexingDone.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "store/IndexStat.h"

namespace {

// Short enough to notice the end promptly, long enough not to flood the service
// with progress calls.
constexpr int kPollMs = 50;

}  // namespace

int RenewGeneration() {
    CIndexStat stat;
    return stat.Block()->nRenewCount;
}

bool SyncAndWaitUntilIndexed(const std::function<bool()>& sync,
                             const std::function<int()>& progress, int timeoutMs,
                             const std::function<bool()>& stop) {
    const int before = RenewGeneration();
    if (!sync()) {
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (RenewGeneration() > before && progress() == 100) {
            return true;
        }
        if (clock.elapsed() > timeoutMs || (stop && stop())) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, kPollMs);
        QThread::msleep(kPollMs);
    }
}
