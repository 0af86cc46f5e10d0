// The search clients of one remote address by search id, least recently used
// first out, at most 100. A client that leaves (replaced by a search of the same
// id, evicted, or at the end) is cancelled at once and deleted only once its
// thread has finished: until then it waits among the retired, which are looked
// at on every change and waited for by the destructor. Any thread; one mutex.
#pragma once

#include <QHash>
#include <list>
#include <memory>
#include <mutex>

class CgRpcSearchClient;

class CSearchClientCache {
public:
    static constexpr int kMaxClients = 100;

    ~CSearchClientCache();

    // Enters client under searchId; the one it replaces and any evicted are retired.
    void Insert(qint64 searchId, std::unique_ptr<CgRpcSearchClient> client);
    // Retires the client of searchId, if any.
    void Retire(qint64 searchId);
    int RetiredCount();

private:
    void RetireLocked(std::unique_ptr<CgRpcSearchClient> client);
    void ReapLocked();

    std::mutex m_mutex;
    std::list<qint64> m_order;                    // most recently used last
    QHash<qint64, CgRpcSearchClient*> m_clients;  // owned
    std::list<std::unique_ptr<CgRpcSearchClient>> m_retired;
};
