// The index service's running state, probed on a worker (see ServiceStateProbe.h).
#include "window/ServiceStateProbe.h"

#include <atomic>
#include <memory>

#include "service/QtServiceController.h"
#include "service/ServiceName.h"
#include "thread/WorkerThread.h"

// Lets one probe run at a time: the flag set before the worker starts drops further requests until
// the worker's done signal clears it and SetKnown passes the answer on.
void CServiceStateProbe::Refresh() {
    if (m_bProbing) {
        return;
    }
    m_bProbing = true;
    // Shared by both lambdas, so the result outlives the worker's function and is still there when
    // done is handled.
    auto running = std::make_shared<std::atomic<bool>>(false);
    auto* worker = new CWorkerThread(
        CWorkerThread::DeleteWhenDone, CWorkerThread::StartOnly,
        [running, name = IndexServiceName()] { *running = QtServiceController(name).isRunning(); });
    connect(worker, &CWorkerThread::done, this, [this, running] {
        m_bProbing = false;
        SetKnown(*running);
    });
}

void CServiceStateProbe::SetKnown(bool running) {
    m_bRunning = running;
    emit stateKnown(running);
}
