// The process's key grabs (see GlobalKeyGrabs.h).
#include "desktop/GlobalKeyGrabs.h"

#include <iterator>

#include <QCoreApplication>
#include <QX11Info>

#include "desktop/QxtGlobalShortcut.h"
#include "log/Logger.h"

// Xlib last: its macros (Bool, Status...) would break Qt's headers.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace {

// X request codes of GrabKey and UngrabKey.
constexpr unsigned char kRequestGrabKey = 33;
constexpr unsigned char kRequestUngrabKey = 34;

bool g_bGrabError = false;

int GrabErrorHandler(Display* /*display*/, XErrorEvent* event) {
    const bool grabRequest =
        event->request_code == kRequestGrabKey || event->request_code == kRequestUngrabKey;
    if (grabRequest && (event->error_code == BadAccess || event->error_code == BadValue ||
                        event->error_code == BadWindow)) {
        g_bGrabError = true;
    }
    return 0;
}

// Runs request for each lock-mask variant with the error handler installed, then
// waits for the server's answers; true when none was an error.
template <typename Request>
bool ForEachVariant(Display* display, quint32 nativeMods, Request request) {
    g_bGrabError = false;
    XErrorHandler previous = XSetErrorHandler(GrabErrorHandler);
    for (const quint32 mask : CGlobalKeyGrabs::kLockMasks) {
        request(nativeMods | mask);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    return !g_bGrabError;
}

Display* X11Display() {
    return QX11Info::isPlatformX11() ? QX11Info::display() : nullptr;
}

}  // namespace

CGlobalKeyGrabs& CGlobalKeyGrabs::Instance() {
    static CGlobalKeyGrabs grabs;
    return grabs;
}

bool CGlobalKeyGrabs::Grab(quint32 nativeKey, quint32 nativeMods) {
    Display* display = X11Display();
    if (display == nullptr) {
        return false;
    }
    const Window root = QX11Info::appRootWindow();
    if (ForEachVariant(display, nativeMods, [&](quint32 mods) {
            XGrabKey(display, int(nativeKey), mods, root, True, GrabModeAsync, GrabModeAsync);
        })) {
        return true;
    }
    // Some variants may have been granted: give every one back.
    Ungrab(nativeKey, nativeMods);
    return false;
}

bool CGlobalKeyGrabs::Ungrab(quint32 nativeKey, quint32 nativeMods) {
    Display* display = X11Display();
    if (display == nullptr) {
        return false;
    }
    const Window root = QX11Info::appRootWindow();
    return ForEachVariant(display, nativeMods,
                          [&](quint32 mods) { XUngrabKey(display, int(nativeKey), mods, root); });
}

bool CGlobalKeyGrabs::Add(quint32 nativeKey, quint32 nativeMods, QxtGlobalShortcut* owner) {
    if (nativeKey == 0) {
        return false;
    }
    QList<QxtGlobalShortcut*>& holders = m_holders[qMakePair(nativeKey, nativeMods)];
    if (holders.isEmpty() && !Grab(nativeKey, nativeMods)) {
        m_holders.remove(qMakePair(nativeKey, nativeMods));
        SX_LOG(QStringLiteral("Cannot grab key code %1 with modifiers %2.")
                   .arg(nativeKey)
                   .arg(nativeMods));
        return false;
    }
    holders.removeAll(owner);
    holders.append(owner);
    if (!m_bFilterInstalled) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_bFilterInstalled = true;
    }
    return true;
}

bool CGlobalKeyGrabs::Remove(quint32 nativeKey, quint32 nativeMods, QxtGlobalShortcut* owner) {
    const auto pair = qMakePair(nativeKey, nativeMods);
    auto found = m_holders.find(pair);
    if (found == m_holders.end() || !found->contains(owner)) {
        return false;
    }
    if (found->size() == 1 && !Ungrab(nativeKey, nativeMods)) {
        SX_LOG(QStringLiteral("Cannot release key code %1 with modifiers %2.")
                   .arg(nativeKey)
                   .arg(nativeMods));
        return false;
    }
    found->removeAll(owner);
    if (found->isEmpty()) {
        m_holders.erase(found);
    }
    return true;
}

void CGlobalKeyGrabs::Forget(QxtGlobalShortcut* owner) {
    for (auto it = m_holders.begin(); it != m_holders.end();) {
        it->removeAll(owner);
        it = it->isEmpty() ? m_holders.erase(it) : std::next(it);
    }
}

void CGlobalKeyGrabs::Activate(quint32 nativeKey, quint32 nativeMods) {
    const auto found = m_holders.constFind(qMakePair(nativeKey, nativeMods));
    if (found == m_holders.constEnd() || found->isEmpty()) {
        return;
    }
    QxtGlobalShortcut* newest = found->last();
    if (newest->isEnabled()) {
        emit newest->activated(newest);
    }
}

bool CGlobalKeyGrabs::nativeEventFilter(const QByteArray& eventType, void* message,
                                        long* /*result*/) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS) {
        return false;
    }
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    Activate(press->detail, press->state & kMatchedMods);
    return false;
}
