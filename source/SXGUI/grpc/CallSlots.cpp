// Counted call slots per peer and in all; see the header.
#include "grpc/CallSlots.h"

CCallSlots::Slot CCallSlots::Acquire(const QString& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_openTotal >= m_total || m_open.value(address) >= m_perPeer) {
        return nullptr;
    }
    ++m_open[address];
    ++m_openTotal;
    return Slot(this, [this, address](void*) { Release(address); });
}

void CCallSlots::Release(const QString& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_openTotal;
    if (--m_open[address] <= 0) {
        m_open.remove(address);
    }
}
