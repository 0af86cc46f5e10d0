// A work queue with one consumer thread of its own (the object is the QThread),
// which runs the item callback on one item at a time (the indexer's index and
// OCR queues). Start runs the thread when it is not running; Stop signals it and
// leaves the queued items in place; the destructor stops and joins the thread
// before anything it uses goes away. Item life and retries: QueueConsumer.h.
//
// Threads: the consumer thread runs the callback; any thread pushes and stops.
#pragma once

#include <QThread>
#include <climits>

#include "indexer/QueueConsumer.h"

template <class T>
class CAsyncDeque : public QThread, public CQueueConsumer<T> {
public:
    CAsyncDeque() = default;
    ~CAsyncDeque() override {
        Stop();
        wait();
        this->Clear();
    }

    void Start(QThread::Priority priority) {
        if (isRunning()) {
            return;
        }
        this->ClearStop();
        start(priority);
    }
    // Signals the consumer to end after its current item; does not wait.
    void Stop() {
        requestInterruption();
        this->SignalStop();
    }
    // Waits up to milliseconds (-1: for ever) for the consumer thread to end.
    bool Join(int milliseconds = -1) {
        return milliseconds < 0 ? wait() : wait(static_cast<unsigned long>(milliseconds));
    }

protected:
    void run() override {
        typename CQueueConsumer<T>::Entry entry;
        while (!isInterruptionRequested() && this->WaitForItem(entry, INT_MAX)) {
            this->RunItem(entry);
            entry = {};  // let go of the item (and any temporary file it holds) now
        }
    }
};
