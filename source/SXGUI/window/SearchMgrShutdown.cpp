// Ending the search manager; see the header.
#include "window/SearchMgrShutdown.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

#include "front/SearchMgr.h"
#include "log/Logger.h"

namespace {

// Short slices: a blocking call of the loading thread is answered soon.
constexpr unsigned long kSliceMs = 10;

}  // namespace

bool CSearchMgrShutdown::Run(CSearchMgr* manager, QObject* window) {
    if (manager == nullptr) {
        return false;
    }
    manager->requestInterruption();
    manager->CancelAll();
    const QDeadlineTimer deadline(kLoadingStopWaitMs);
    while (!manager->wait(kSliceMs)) {
        QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
        if (deadline.hasExpired()) {
            SX_LOG(QStringLiteral("Index loading did not stop; the search manager stays."));
            return false;
        }
    }
    manager->Release();
    return true;
}
