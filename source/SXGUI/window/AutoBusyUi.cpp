// Updates off for the guard's life; the base guard holds the counter.
#include "window/AutoBusyUi.h"

CAutoBusyUi::CAutoBusyUi(QAtomicInt* counter, QWidget* widget)
    : CAutoBusy(counter), m_pWidget(widget) {
    if (m_pWidget) {
        m_pWidget->setUpdatesEnabled(false);
    }
}

CAutoBusyUi::~CAutoBusyUi() {
    if (m_pWidget) {
        m_pWidget->setUpdatesEnabled(true);
    }
}
