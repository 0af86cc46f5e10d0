// A work queue whose dispatcher thread hands items to a QThreadPool, one worker
// (CAsyncWorker) per item (the indexer's small-document and archive queues, the
// directory walker's folder queue). The dispatcher takes an item only when a pool
// thread is free (fewer items in flight than the pool's thread limit), so the
// backlog stays in this queue, where the capacity bounds it and IsDrained sees it.
// Stop signals the dispatcher and clears runnables not yet started (their items
// are dropped through the drop callback); the destructor joins the dispatcher and
// waits for the running workers before anything they use goes away.
//
// Threads: the dispatcher thread; the pool threads run the callback concurrently;
// any thread pushes and stops.
#pragma once

#include <QThreadPool>
#include <algorithm>
#include <boost/thread/thread.hpp>

#include "indexer/AsyncWorker.h"
#include "indexer/QueueConsumer.h"
#include "system/SystemUtil.h"

template <class T>
class CAsyncDequeThreadPool : public CQueueConsumer<T> {
public:
    CAsyncDequeThreadPool() {
        m_pool.setMaxThreadCount(std::clamp(GetCoreCount() * 30 / 100, 2, 12));
        m_pool.setExpiryTimeout(-1);  // idle threads stay: no thread per item
    }
    ~CAsyncDequeThreadPool() override {
        Stop();
        Join();
        m_pool.waitForDone();
        this->Clear();
    }

    int GetMaxThreads() const { return m_pool.maxThreadCount(); }
    void SetMaxThreads(int count) { m_pool.setMaxThreadCount(std::max(1, count)); }

    void Start() {
        if (m_thread.joinable()) {
            return;
        }
        this->ClearStop();
        m_thread = boost::thread([this] { Dispatch(); });
    }
    void Stop() {
        m_thread.interrupt();
        this->SignalStop();
        m_pool.clear();
    }
    // Joins the dispatcher; running workers finish on their own (see the destructor).
    void Join() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    // Waits up to milliseconds for the running workers.
    bool WaitForWorkers(int milliseconds) { return m_pool.waitForDone(milliseconds); }

private:
    friend class CAsyncWorker<T>;

    void Dispatch() {
        typename CQueueConsumer<T>::Entry entry;
        while (this->WaitForItem(entry, m_pool.maxThreadCount())) {
            m_pool.start(new CAsyncWorker<T>(this, entry), 0);
            entry = {};  // the worker has its copy; keep nothing alive here
        }
    }
    void RunWorkerItem(typename CQueueConsumer<T>::Entry& entry) { this->RunItem(entry); }
    void AbandonWorkerItem(const typename CQueueConsumer<T>::Entry& entry) { this->Abandon(entry); }

    QThreadPool m_pool;
    boost::thread m_thread;
};
