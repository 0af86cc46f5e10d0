// The delayed close of a combo box's list popup: when the pointer leaves the list,
// the popup closes 680 ms later unless the pointer has come back by then. Leaving
// several times starts several timers; each acts only while a close is pending.
// The timers are bound to the box and never fire after it is gone. Used by
// QCheckableComboBox and QComboBoxEx; user-interface thread.
#pragma once

#include <functional>

class QEvent;
class QObject;

class CPopupCloser {
public:
    // close hides the popup; it runs on the box's thread when a pending close fires.
    CPopupCloser(QObject* box, std::function<void()> close);

    // Follows the pointer through the list's viewport events: a leave arms a close
    // and is to be consumed (true); an enter cancels a pending close.
    bool FollowPointer(const QEvent* event);

private:
    // The pointer left the list: arm a close.
    void Arm();
    // The pointer came back: a pending close is cancelled.
    void Disarm();

    QObject* m_pBox;
    std::function<void()> m_close;
    bool m_bClosePending = false;
};
