// A work queue drained by batches on an OpenMP team of fixed size (the indexer's
// large-document queue): a drain thread waits for work, then runs one parallel
// region of exactly team-size threads, each taking and running at most one item;
// the next batch starts when the slowest item of the batch is done. Start, Stop
// and the destructor as in AsyncDeque.h (the destructor joins the drain thread).
//
// Threads: the drain thread and its OpenMP team run the callback concurrently;
// any thread pushes and stops.
#pragma once

#include <omp.h>

#include <algorithm>
#include <boost/thread/thread.hpp>

#include "indexer/QueueConsumer.h"
#include "system/SystemUtil.h"

template <class T>
class CAsyncDequeOmp : public CQueueConsumer<T> {
public:
    CAsyncDequeOmp() : m_teamSize(std::clamp(GetCoreCount() * 50 / 100, 2, 12)) {}
    ~CAsyncDequeOmp() override {
        Stop();
        Join();
        this->Clear();
    }

    int GetTeamSize() const { return m_teamSize; }
    // Before Start; at least 1.
    void SetTeamSize(int size) { m_teamSize = std::max(1, size); }

    void Start() {
        if (m_thread.joinable()) {
            return;
        }
        this->ClearStop();
        m_thread = boost::thread([this] { Drain(); });
    }
    void Stop() {
        m_thread.interrupt();
        this->SignalStop();
    }
    void Join() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    void Drain() {
        typename CQueueConsumer<T>::Entry first;
        while (this->WaitForItem(first, INT_MAX)) {
            RunBatch(first);
            first = {};  // let go of the item (and any temporary file it holds) now
        }
    }
    // The waiting thread has already taken the batch's first item.
    void RunBatch(typename CQueueConsumer<T>::Entry& first) {
#pragma omp parallel num_threads(m_teamSize)
        {
            if (omp_get_thread_num() == 0) {
                this->RunItem(first);
            } else {
                typename CQueueConsumer<T>::Entry entry;
                if (this->TryTake(entry)) {
                    this->RunItem(entry);
                }
            }
        }
    }

    int m_teamSize;
    boost::thread m_thread;
};
