// The window's relay object; see the header.
#include "front/MsgLoop.h"

#include <QMetaObject>
#include <QThread>

namespace {

// Connects signal to the parent's slot of the same signature when it has one.
void ConnectIfPresent(QObject* relay, const char* signal, QObject* window, const char* slot,
                      Qt::ConnectionType type) {
    const QMetaObject* meta = window->metaObject();
    // SLOT() puts a type digit before the signature, so slot + 1 skips it. Normalizing then drops
    // spaces and const references: "onShowMsgBox(qint32, bool)" is looked up as
    // "onShowMsgBox(qint32,bool)", the form the meta-object stores.
    if (meta->indexOfSlot(QMetaObject::normalizedSignature(slot + 1)) < 0) {
        return;
    }
    QObject::connect(relay, signal, window, slot, type);
}

}  // namespace

CMsgLoop::CMsgLoop(QObject* parent, IUiCallBack* ui) : QObject(parent), m_pUiCallBack(ui) {
    ConnectWindow();
}

void CMsgLoop::ConnectWindow() {
    QObject* window = parent();
    if (window == nullptr) {
        return;
    }
    // Queued even on the window's own thread, so the caller goes on at once and a modal box opens
    // later from the event loop.
    ConnectIfPresent(this, SIGNAL(msgShowMsgBox(qint32, bool)), window,
                     SLOT(onShowMsgBox(qint32, bool)), Qt::QueuedConnection);
    ConnectIfPresent(this, SIGNAL(msgDoTranslate(QString)), window, SLOT(onDoTranslate(QString)),
                     Qt::AutoConnection);
}

// Without a parent there is no other thread to wait for, so this answers true.
bool CMsgLoop::OnWindowThread() const {
    return parent() == nullptr || QThread::currentThread() == parent()->thread();
}

void CMsgLoop::ShowMsgBox(const qint32& textId, const bool& bForce) {
    emit msgShowMsgBox(textId, bForce);
}

// The slot is invoked by name instead of being connected in ConnectWindow, because the connection
// type depends on the thread of each call. The signal goes out first, whether or not the window
// has the slot.
void CMsgLoop::CloseMsgBox(const qint32& textId) {
    emit msgCloseMsgBox(textId);
    if (parent() == nullptr || parent()->metaObject()->indexOfSlot("onCloseMsgBox(qint32)") < 0) {
        return;
    }
    // Blocking until the box is closed; on the window's own thread a blocking
    // queued call would wait for itself.
    const Qt::ConnectionType type =
        OnWindowThread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection;
    QMetaObject::invokeMethod(parent(), "onCloseMsgBox", type, Q_ARG(qint32, textId));
}

void CMsgLoop::DoTranslate(const QString& text) {
    emit msgDoTranslate(text);
}

bool CMsgLoop::AskForStartSrv() {
    QObject* window = parent();
    if (window == nullptr || window->metaObject()->indexOfSlot("onAskForStartSrv()") < 0) {
        return false;
    }
    bool answer = false;
    const Qt::ConnectionType type =
        OnWindowThread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection;
    // Both types return only after the slot has run, so writing into the local answer is sound. A
    // call that cannot be made counts as "no".
    if (!QMetaObject::invokeMethod(window, "onAskForStartSrv", type, Q_RETURN_ARG(bool, answer))) {
        return false;
    }
    return answer;
}
