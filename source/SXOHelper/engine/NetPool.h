// A bounded pool of networks of one model, keyed by an int the loader makes
// them from (the recogniser's: the input width, negative for its one-thread
// form), shared by the threads of one recognition run. A thread leases a
// network and gives it back when the lease ends; a network serves one thread
// at a time (OpenCV's forward is not reentrant on one net).
// When no idle network of the wanted key exists, a new one is loaded while the
// pool is below its capacity; otherwise the least recently used idle network is
// replaced. A lease request waits while every network is busy and the pool is full.
// Thread-safe. Loads run one at a time outside the pool's lock: a load briefly
// needs about twice the model's size, and parallel loads would add those peaks up.
#pragma once

#include "OnnxNet.h"

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

class NetPool {
    struct Entry {
        int key = 0;
        std::unique_ptr<OnnxNet> net;
        bool busy = false;
    };
    using Entries = std::list<Entry>;

public:
    // Makes the network for a key; null when it cannot be loaded.
    using Loader = std::function<std::unique_ptr<OnnxNet>(int key)>;

    class Lease {
    public:
        Lease() = default;
        Lease(NetPool* pool, Entries::iterator entry) : m_pool(pool), m_entry(entry) {}
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        ~Lease();
        // The leased network, or null when none could be loaded.
        OnnxNet* net() const { return m_pool ? m_entry->net.get() : nullptr; }

    private:
        NetPool* m_pool = nullptr;
        Entries::iterator m_entry;
    };

    NetPool(size_t capacity, Loader loader) : m_capacity(capacity), m_loader(std::move(loader)) {}
    NetPool(const NetPool&) = delete;
    NetPool& operator=(const NetPool&) = delete;

    Lease acquire(int key);
    // Drops every network; no lease may be held.
    void clear();
    size_t size() const;

private:
    void release(Entries::iterator entry);
    Lease loadInto(std::unique_lock<std::mutex>& lock, Entries::iterator entry, int key);

    const size_t m_capacity;
    const Loader m_loader;
    mutable std::mutex m_mutex;
    std::mutex m_loading;
    std::condition_variable m_released;
    Entries m_entries;  // most recently used first
};
