// Search clients of one remote address; see the header.
#include "grpc/SearchClientCache.h"

#include "grpc/gRpcSearchClient.h"

// Takes every client out through RetireLocked first, so all of them are cancelled before the first
// wait, and the waits overlap instead of adding up. The lock is held throughout.
CSearchClientCache::~CSearchClientCache() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (CgRpcSearchClient* client : qAsConst(m_clients)) {
        RetireLocked(std::unique_ptr<CgRpcSearchClient>(client));
    }
    m_clients.clear();
    // Each cancelled call ends within its deadline; mostly at once.
    for (const std::unique_ptr<CgRpcSearchClient>& client : m_retired) {
        // QThread::wait returns at once for a thread that never started or has already ended.
        client->wait();
    }
}

// Takes ownership and keeps m_clients and m_order in step: each id is in both or in neither, which
// lets the eviction loop look up whatever id is at the front.
void CSearchClientCache::Insert(qint64 searchId, std::unique_ptr<CgRpcSearchClient> client) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (CgRpcSearchClient* old = m_clients.take(searchId)) {
        m_order.remove(searchId);
        RetireLocked(std::unique_ptr<CgRpcSearchClient>(old));
    }
    m_clients.insert(searchId, client.release());
    m_order.push_back(searchId);
    // The new client goes in before the check: with 100 held, a new id makes 101 and the front one
    // is retired.
    while (int(m_order.size()) > kMaxClients) {
        const qint64 oldest = m_order.front();
        m_order.pop_front();
        RetireLocked(std::unique_ptr<CgRpcSearchClient>(m_clients.take(oldest)));
    }
    ReapLocked();
}

void CSearchClientCache::Retire(qint64 searchId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (CgRpcSearchClient* old = m_clients.take(searchId)) {
        m_order.remove(searchId);
        RetireLocked(std::unique_ptr<CgRpcSearchClient>(old));
    }
    ReapLocked();
}

// Reaps before counting, so clients whose threads have ended are not included.
int CSearchClientCache::RetiredCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ReapLocked();
    return int(m_retired.size());
}

void CSearchClientCache::RetireLocked(std::unique_ptr<CgRpcSearchClient> client) {
    client->Cancel();
    m_retired.push_back(std::move(client));
}

// Deleting a client here does not block on a network call, since one whose thread still runs stays
// in the list. The caller must hold m_mutex, as for RetireLocked.
void CSearchClientCache::ReapLocked() {
    m_retired.remove_if([](const std::unique_ptr<CgRpcSearchClient>& client) {
        return client->isFinished() || !client->isRunning();
    });
}
