// Scope guard of a busy counter: the counter is above zero while a guard lives.
// Guards nest; the counter is changed atomically, so any thread may read it.
#pragma once

#include <QAtomicInt>

class CAutoBusy {
public:
    explicit CAutoBusy(QAtomicInt* counter);
    virtual ~CAutoBusy();
    CAutoBusy(const CAutoBusy&) = delete;
    CAutoBusy& operator=(const CAutoBusy&) = delete;

private:
    QAtomicInt* m_pCounter;
};
