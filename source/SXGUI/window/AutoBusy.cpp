// Atomic up on construction, down on destruction.
#include "window/AutoBusy.h"

CAutoBusy::CAutoBusy(QAtomicInt* counter) : m_pCounter(counter) {
    m_pCounter->ref();
}

CAutoBusy::~CAutoBusy() {
    m_pCounter->deref();
}
