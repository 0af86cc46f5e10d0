// The file ids that accepted searches handed to each peer address, with the
// library and password hash under which each was handed out. GetInfo, GetText and
// GetSnippet carry neither a library nor a password, so they answer only for ids
// found here (and only while that library is still served under that hash).
//
// Bounds: at most kIdsPerPeer ids per address (the oldest handed out go first)
// and kPeers addresses (the longest idle goes first); an address unused for 30
// minutes is forgotten. Any thread; one mutex.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <chrono>
#include <deque>
#include <mutex>

#include "search/SearchHit.h"

class CHandedFiles {
public:
    using Clock = std::chrono::steady_clock;

    struct Grant {
        uint libraryId = 0;
        quint64 passwordHash = 0;
    };

    static constexpr int kIdsPerPeer = 200000;
    static constexpr int kPeers = 256;

    void Hand(const QString& address, const Grant& grant, const QList<CSearchHit>& hits);
    // False when the id was never handed to the address (or was forgotten).
    bool Find(const QString& address, qint64 fileId, Grant& grant);

private:
    struct Peer {
        QHash<qint64, Grant> grants;
        std::deque<qint64> order;  // ids in the order they were first handed out
        Clock::time_point lastUse;
    };
    void Prune(Clock::time_point now);
    void DropIdlest();

    std::mutex m_mutex;
    QHash<QString, Peer> m_peers;
};
