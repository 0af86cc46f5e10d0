// Ends the process-wide search manager before the main window's members go, so
// that no loading or search thread reports into a window that is gone: it asks
// the loading thread to stop, cancels every search, waits (bounded) for the
// loading thread while delivering the window's own queued calls (the loading
// thread may be waiting on one: the question whether to start the service, the
// closing of a box), then releases the manager, whose destructor closes the
// drive indexes and waits for their stopped search threads.
//
// A loading thread that does not end within the bound is logged and the manager
// is left alive to the process's exit (destroying a running thread aborts).
// Main thread.
#pragma once

class CSearchMgr;
class QObject;

class CSearchMgrShutdown {
public:
    static constexpr int kLoadingStopWaitMs = 30000;

    // window: the receiver of the loading thread's blocking calls. True when the
    // manager was released.
    static bool Run(CSearchMgr* manager, QObject* window);
};
