// The delayed popup close (see PopupCloser.h).
#include "filetypes/PopupCloser.h"

#include <QEvent>
#include <QTimer>

namespace {

// Long enough to cross a gap between the list and its box, short enough to feel
// like the popup follows the pointer.
constexpr int kCloseDelayMs = 680;

}  // namespace

CPopupCloser::CPopupCloser(QObject* box, std::function<void()> close)
    : m_pBox(box), m_close(std::move(close)) {}

void CPopupCloser::Arm() {
    QTimer::singleShot(kCloseDelayMs, m_pBox, [this] {
        if (!m_bClosePending) {
            return;
        }
        m_close();
        m_bClosePending = false;
    });
    m_bClosePending = true;
}

void CPopupCloser::Disarm() {
    m_bClosePending = false;
}

bool CPopupCloser::FollowPointer(const QEvent* event) {
    if (event->type() == QEvent::Leave) {
        Arm();
        return true;
    }
    if (event->type() == QEvent::Enter) {
        Disarm();
    }
    return false;
}
