// Counted slots for calls that hold a server thread (searches, Online streams):
// at most perPeer open at once from one peer address and total in all. A slot
// is taken with Acquire and given back by the returned guard. Any thread.
#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <mutex>

class CCallSlots {
public:
    CCallSlots(int perPeer, int total) : m_perPeer(perPeer), m_total(total) {}

    // Gives the slot back when destroyed; empty when no slot was free.
    using Slot = std::shared_ptr<void>;
    Slot Acquire(const QString& address);

private:
    void Release(const QString& address);

    const int m_perPeer;
    const int m_total;
    std::mutex m_mutex;
    QHash<QString, int> m_open;  // per address; no entry at 0
    int m_openTotal = 0;
};
