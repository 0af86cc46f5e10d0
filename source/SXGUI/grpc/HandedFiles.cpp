// File ids handed to peers; see the header.
#include "grpc/HandedFiles.h"

namespace {

constexpr std::chrono::minutes kIdle(30);

}  // namespace

void CHandedFiles::Hand(const QString& address, const Grant& grant, const QList<CSearchHit>& hits) {
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    Prune(now);
    // Makes room before the new entry exists; its unset lastUse would otherwise make it the idlest
    // and get it dropped at once.
    if (!m_peers.contains(address) && m_peers.size() >= kPeers) {
        DropIdlest();
    }
    Peer& peer = m_peers[address];
    peer.lastUse = now;
    for (const CSearchHit& hit : hits) {
        const qint64 fileId = hit.fileId;
        // An id enters order once, so order and grants hold the same ids. Handing it out again
        // replaces its grant but keeps its old place in the queue.
        if (!peer.grants.contains(fileId)) {
            peer.order.push_back(fileId);
        }
        peer.grants.insert(fileId, grant);
    }
    // Trims after the whole batch: 199990 ids held plus 30 new ones make 200020, so the 20 oldest
    // go.
    while (int(peer.order.size()) > kIdsPerPeer) {
        peer.grants.remove(peer.order.front());
        peer.order.pop_front();
    }
}

bool CHandedFiles::Find(const QString& address, qint64 fileId, Grant& grant) {
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    Prune(now);
    const auto peer = m_peers.find(address);
    if (peer == m_peers.end()) {
        return false;
    }
    const auto found = peer->grants.constFind(fileId);
    if (found == peer->grants.cend()) {
        return false;
    }
    // Only a successful lookup renews the idle time; a miss does not keep the address alive.
    peer->lastUse = now;
    // Copied out under the lock, since a later Hand or Prune may erase the entry.
    grant = *found;
    return true;
}

void CHandedFiles::Prune(Clock::time_point now) {
    for (auto it = m_peers.begin(); it != m_peers.end();) {
        if (now - it->lastUse >= kIdle) {
            it = m_peers.erase(it);
        } else {
            ++it;
        }
    }
}

void CHandedFiles::DropIdlest() {
    auto idlest = m_peers.begin();
    for (auto it = m_peers.begin(); it != m_peers.end(); ++it) {
        if (it->lastUse < idlest->lastUse) {
            idlest = it;
        }
    }
    // Guards the empty map, where begin() equals end() and must not be erased.
    if (idlest != m_peers.end()) {
        m_peers.erase(idlest);
    }
}
