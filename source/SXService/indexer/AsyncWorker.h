// One item of a thread-pool work queue on its way through the pool: a runnable
// (deleted by the pool after run) holding a copy of the item. A worker the pool
// discards without running it (QThreadPool::clear on stop) gives its item back
// to the queue as dropped, so that the queue's in-flight count stays exact.
//
// Threads: created on the dispatcher thread, run on a pool thread.
#pragma once

#include <QRunnable>

#include "indexer/SyncDeque.h"

template <class T>
class CAsyncDequeThreadPool;

template <class T>
class CAsyncWorker : public QRunnable {
public:
    using Entry = typename CSyncDeque<T>::Entry;

    CAsyncWorker(CAsyncDequeThreadPool<T>* owner, const Entry& entry)
        : m_owner(owner), m_entry(entry) {
        setAutoDelete(true);
    }
    ~CAsyncWorker() override {
        if (!m_ran && m_owner != nullptr) {
            m_owner->AbandonWorkerItem(m_entry);
        }
    }

    void run() override {
        m_ran = true;
        if (m_owner != nullptr) {
            m_owner->RunWorkerItem(m_entry);
        }
    }

private:
    CAsyncDequeThreadPool<T>* m_owner;
    Entry m_entry;
    bool m_ran = false;
};
