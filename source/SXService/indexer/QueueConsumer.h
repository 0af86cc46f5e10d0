// What the three kinds of consuming work queue (AsyncDeque.h, AsyncDequeOmp.h,
// AsyncDequeThreadPool.h) share: the item callback and its user data, the observer,
// the stop and end-when-empty flags, the two events, the count of items taken out
// for work and not yet finished ("in flight"), and the life of one item:
//
// - Pushing with wait blocks while the queue has no room, until an item leaves
//   it or the queue stops; so the capacity really bounds what waits. A consumer
//   thread pushing onto its own queue never waits (it would wait for itself).
// - The callback's true means done: the observer's OnDone, room is signalled.
// - False means "try again": after a back-off (100 ms, doubling, at most 5 s) the
//   item goes to the back of the queue and the consumer is woken; after 10 failed
//   tries, or when the callback throws, the item is dropped with a log line, the
//   drop callback and the observer's OnDropped. Nothing is dropped silently.
// - A queue is idle (IsDrained) only when nothing is queued and nothing in flight.
//
// Any thread; callbacks and observers are never called under the mutex.
#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <memory>
#include <mutex>

#include "indexer/SyncDeque.h"
#include "indexer/SyncDequeCallBack.h"
#include "indexer/SyncEvent.h"
#include "log/Logger.h"

// The queue whose callback the current thread is running, if any.
inline thread_local const void* t_sxCurrentQueue = nullptr;

template <class T>
class CQueueConsumer : public CSyncDeque<T> {
public:
    using Callback = bool (*)(T& item, void* user);
    using DropCallback = void (*)(const T& item, void* user);
    using Entry = typename CSyncDeque<T>::Entry;

    static constexpr int kMaxAttempts = 10;
    static constexpr int kFirstBackoffMs = 100;
    static constexpr int kMaxBackoffMs = 5000;

    ~CQueueConsumer() override = default;

    // Wiring, before the consumer starts.
    void SetCallback(Callback callback, void* user) {
        std::unique_lock<std::mutex> lock(this->m_mutex);
        m_callback = callback;
        m_user = user;
    }
    void SetDropCallback(DropCallback callback) {
        std::unique_lock<std::mutex> lock(this->m_mutex);
        m_dropCallback = callback;
    }
    // Takes ownership; a previous observer is deleted.
    void SetObserver(CSyncDequeCallBack<T>* observer) { m_observer.reset(observer); }
    CSyncDequeCallBack<T>* GetObserver() const { return m_observer.get(); }
    // Tests shorten the back-off; limits below 1 become 1.
    void SetRetryPolicy(int maxAttempts, int firstBackoffMs) {
        std::unique_lock<std::mutex> lock(this->m_mutex);
        m_maxAttempts = std::max(1, maxAttempts);
        m_firstBackoffMs = std::max(0, firstBackoffMs);
    }

    bool PushFront(const T& item, bool wait) { return PushItem(item, wait, false); }
    bool PushBack(const T& item, bool wait) { return PushItem(item, wait, true); }

    // Makes the consumer end once nothing is queued or in flight.
    void SetEndWhenEmpty(bool end) {
        std::unique_lock<std::mutex> lock(this->m_mutex);
        m_endWhenEmpty = end;
        m_notEmpty.Signal();
    }
    bool IsStopped() const { return m_stop.load(); }
    // Nothing queued and no item being worked on (or waiting for a pool thread).
    bool IsDrained() const {
        std::unique_lock<std::mutex> lock(this->m_mutex);
        return this->IsEmptyLocked() && m_inFlight == 0;
    }
    int InFlight() const {
        std::unique_lock<std::mutex> lock(this->m_mutex);
        return m_inFlight;
    }

protected:
    // Sets the stop flag and wakes every waiter (producers, consumer, back-offs).
    void SignalStop() {
        std::unique_lock<std::mutex> lock(this->m_mutex);
        m_stop = true;
        WakeAllLocked();
    }
    void ClearStop() { m_stop = false; }

    // Takes the next item for work when fewer than limit are in flight; waits
    // for one. False when the consumer is to end (stop, or end-when-empty).
    bool WaitForItem(Entry& entry, int limit) {
        std::unique_lock<std::mutex> lock(this->m_mutex);
        for (;;) {
            if (m_stop || m_callback == nullptr) {
                return false;
            }
            if (m_inFlight < limit && TakeLocked(entry)) {
                return true;
            }
            if (m_endWhenEmpty && this->IsEmptyLocked() && m_inFlight == 0) {
                return false;
            }
            m_notEmpty.Wait(lock, -1);
        }
    }
    // Takes the next item without waiting (a batch member of the OpenMP kind).
    bool TryTake(Entry& entry) {
        std::unique_lock<std::mutex> lock(this->m_mutex);
        return !m_stop && m_callback != nullptr && TakeLocked(entry);
    }
    // Runs the callback on one taken item and settles it (done, retry or drop).
    void RunItem(Entry& entry) {
        const void* outer = t_sxCurrentQueue;
        t_sxCurrentQueue = this;
        bool done = false;
        bool failed = false;
        try {
            done = m_callback(entry.item, m_user);
        } catch (const std::exception& error) {
            SX_LOG(QStringLiteral("Work item failed: %1.").arg(QString::fromUtf8(error.what())));
            failed = true;
        } catch (...) {
            SX_LOG(QStringLiteral("Work item failed."));
            failed = true;
        }
        t_sxCurrentQueue = outer;
        if (done) {
            Finish(entry);
        } else if (failed) {
            Drop(entry, DropReason::Failed);
        } else if (++entry.attempts >= MaxAttempts()) {
            Drop(entry, DropReason::Exhausted);
        } else {
            Retry(entry);
        }
    }
    // An item taken for work that will never run (its pool runnable was cleared).
    void Abandon(const Entry& entry) { Drop(entry, DropReason::Stopped); }

    CSyncEvent m_notEmpty;
    CSyncEvent m_room;

private:
    bool PushItem(const T& item, bool wait, bool back) {
        if (m_observer) {
            // Before the push, so that no item is seen done before it was counted.
            m_observer->OnPushed(item);
        }
        std::unique_lock<std::mutex> lock(this->m_mutex);
        const bool mayWait = wait && t_sxCurrentQueue != this;
        while (mayWait && !m_stop && this->FreeSpaceLocked() <= 0) {
            m_room.Wait(lock, -1);
        }
        this->PushLocked(Entry{item, 0}, back);
        m_notEmpty.Signal();
        return true;
    }
    bool TakeLocked(Entry& entry) {
        if (!this->PopLocked(entry)) {
            return false;
        }
        ++m_inFlight;
        m_room.Signal();
        return true;
    }
    void Finish(const Entry& entry) {
        if (m_observer) {
            m_observer->OnDone(entry.item);
        }
        Settle();
    }
    enum class DropReason { Failed, Exhausted, Stopped };
    void Drop(const Entry& entry, DropReason reason) {
        if (reason == DropReason::Exhausted) {
            SX_LOG(QStringLiteral("Work item dropped after %1 failed tries.").arg(entry.attempts));
        } else if (reason == DropReason::Stopped) {
            SX_LOG(QStringLiteral("Work item dropped: its queue stopped."));
        }
        if (m_dropCallback != nullptr) {
            m_dropCallback(entry.item, m_user);
        }
        if (m_observer) {
            m_observer->OnDropped(entry.item);
        }
        Settle();
    }
    // Waits out the back-off (a stop cuts it short), then queues the item again.
    void Retry(const Entry& entry) {
        std::unique_lock<std::mutex> lock(this->m_mutex);
        const int shift = std::min(entry.attempts - 1, 16);
        const qint64 backoff = std::min<qint64>(qint64(m_firstBackoffMs) << shift, kMaxBackoffMs);
        QDeadlineTimer deadline(backoff);
        while (!m_stop && !deadline.hasExpired()) {
            m_backoff.Wait(lock, static_cast<int>(deadline.remainingTime()));
        }
        this->PushLocked(entry, true);
        --m_inFlight;
        m_notEmpty.Signal();
    }
    void Settle() {
        std::unique_lock<std::mutex> lock(this->m_mutex);
        --m_inFlight;
        WakeAllLocked();
    }
    void WakeAllLocked() {
        m_room.Signal();
        m_notEmpty.Signal();
        m_backoff.Signal();
    }
    int MaxAttempts() {
        std::unique_lock<std::mutex> lock(this->m_mutex);
        return m_maxAttempts;
    }

    Callback m_callback = nullptr;
    void* m_user = nullptr;
    DropCallback m_dropCallback = nullptr;
    std::unique_ptr<CSyncDequeCallBack<T>> m_observer;
    std::atomic<bool> m_stop{false};
    bool m_endWhenEmpty = false;  // under the mutex
    int m_inFlight = 0;           // under the mutex
    int m_maxAttempts = kMaxAttempts;
    int m_firstBackoffMs = kFirstBackoffMs;
    CSyncEvent m_backoff;
};
