// A bounded, shared pool of networks keyed by an int; see NetPool.h.
#include "NetPool.h"

#include <malloc.h>

#include <algorithm>

// Lends each network to one holder at a time: acquire marks an entry busy and returns a lease,
// whose destructor releases it and wakes a waiter. The list runs from most to least recently
// acquired, and m_mutex guards it. Loading happens outside that lock, under m_loading, so other
// leases can come and go meanwhile.
NetPool::Lease::Lease(Lease&& other) noexcept : m_pool(other.m_pool), m_entry(other.m_entry) {
    other.m_pool = nullptr;
}

NetPool::Lease::~Lease() {
    if (m_pool != nullptr) {
        m_pool->release(m_entry);
    }
}

NetPool::Lease NetPool::acquire(int key) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        const auto idle = [key](const Entry& e) { return !e.busy && e.key == key; };
        auto hit = std::find_if(m_entries.begin(), m_entries.end(), idle);
        if (hit != m_entries.end()) {
            hit->busy = true;
            // Splicing relinks the node without moving the entry, so iterators held by other
            // leases stay valid.
            m_entries.splice(m_entries.begin(), m_entries, hit);
            return Lease(this, m_entries.begin());
        }
        if (m_entries.size() < m_capacity) {
            m_entries.emplace_front();
            return loadInto(lock, m_entries.begin(), key);
        }
        // The least recently used idle network makes room for this key.
        auto victim = std::find_if(m_entries.rbegin(), m_entries.rend(),
                                   [](const Entry& e) { return !e.busy; });
        if (victim != m_entries.rend()) {
            auto entry = std::prev(victim.base());
            m_entries.splice(m_entries.begin(), m_entries, entry);
            return loadInto(lock, m_entries.begin(), key);
        }
        // After waking, the whole search starts again, since another thread may already have taken
        // the entry that was released.
        m_released.wait(lock);
    }
}

NetPool::Lease NetPool::loadInto(std::unique_lock<std::mutex>& lock, Entries::iterator entry,
                                 int key) {
    // Marked busy before the lock is dropped, so no other thread can lease or replace this entry
    // during the load, and it still counts towards the capacity.
    entry->busy = true;
    entry->key = key;
    std::unique_ptr<OnnxNet> old = std::move(entry->net);
    lock.unlock();
    old.reset();  // free the replaced network before its successor is loaded
    std::unique_ptr<OnnxNet> net;
    {
        std::lock_guard<std::mutex> loading(m_loading);
        net = m_loader(key);
        // The parser's buffers were freed on this (worker) thread's heap; hand them back.
        malloc_trim(0);
    }
    lock.lock();
    if (!net) {
        // A failed load gives its slot back, and a waiting thread is woken to use it.
        m_entries.erase(entry);
        m_released.notify_one();
        return Lease();
    }
    entry->net = std::move(net);
    return Lease(this, entry);
}

void NetPool::release(Entries::iterator entry) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        entry->busy = false;
    }
    m_released.notify_one();
}

// Needs all leases to have ended: busy entries are erased too, and a lease keeps an iterator to
// its entry.
void NetPool::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}

size_t NetPool::size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}
