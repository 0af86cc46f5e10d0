// A double-ended queue of work items under one mutex, with a capacity counted in
// weight units: every item record T has a numeric field `weight` (384 for a plain
// item, the estimated text size or the bytes it carries otherwise) and the queue
// keeps the sum of the weights of the items it holds. Items are copied in and out
// by value. Next to each item the queue keeps how often its work was tried, for
// the bounded retries of the consumers (QueueConsumer.h).
//
// Any thread; every operation holds the mutex for its whole run and none calls
// out while holding it.
#pragma once

#include <QtGlobal>
#include <deque>
#include <mutex>
#include <vector>

template <class T>
class CSyncDeque {
public:
    // 20 MiB of estimated text, or about 54,600 plain items.
    static constexpr qint64 kDefaultCapacity = 20971520;

    CSyncDeque() = default;
    virtual ~CSyncDeque() = default;
    CSyncDeque(const CSyncDeque&) = delete;
    CSyncDeque& operator=(const CSyncDeque&) = delete;

    // Adds a copy at the back or the front; neither waits for room nor wakes anyone.
    bool Push(const T& item, bool back) {
        std::lock_guard<std::mutex> lock(m_mutex);
        PushLocked(Entry{item, 0}, back);
        return true;
    }
    // Takes the front item; false when the queue is empty.
    bool TryPop(T& out) {
        std::lock_guard<std::mutex> lock(m_mutex);
        Entry entry;
        if (!PopLocked(entry)) {
            return false;
        }
        out = entry.item;
        return true;
    }
    int Size() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_items.size());
    }
    // Capacity minus the weights held, never below 0.
    qint64 FreeSpace() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return FreeSpaceLocked();
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.clear();
        m_weightSum = 0;
    }
    // Removes every queued item and hands them to the caller (who decides what
    // becomes of work that will not run here).
    std::vector<T> TakeAll() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<T> items;
        items.reserve(m_items.size());
        for (const Entry& entry : m_items) {
            items.push_back(entry.item);
        }
        m_items.clear();
        m_weightSum = 0;
        return items;
    }
    qint64 GetCapacity() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_capacity;
    }
    void SetCapacity(qint64 capacity) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_capacity = capacity;
    }
    qint64 GetWeightSum() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_weightSum;
    }

protected:
    struct Entry {
        T item;
        int attempts = 0;  // tries of its work that failed so far
    };

    void PushLocked(const Entry& entry, bool back) {
        if (back) {
            m_items.push_back(entry);
        } else {
            m_items.push_front(entry);
        }
        m_weightSum += entry.item.weight;
    }
    bool PopLocked(Entry& out) {
        if (m_items.empty()) {
            return false;
        }
        out = m_items.front();
        m_items.pop_front();
        m_weightSum -= out.item.weight;
        if (m_weightSum < 0) {
            m_weightSum = 0;
        }
        return true;
    }
    qint64 FreeSpaceLocked() {
        if (m_weightSum < 0 || m_items.empty()) {
            m_weightSum = 0;
        }
        const qint64 free = m_capacity - m_weightSum;
        return free < 0 ? 0 : free;
    }
    bool IsEmptyLocked() const { return m_items.empty(); }

    // A standard mutex, so that thread checkers see every hand-over of an item.
    mutable std::mutex m_mutex;

private:
    qint64 m_capacity = kDefaultCapacity;
    qint64 m_weightSum = 0;
    std::deque<Entry> m_items;
};
