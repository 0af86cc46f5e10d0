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

// The first grab error the server reported (an X error code), 0 when none.
unsigned char g_nGrabError = 0;

// While installed, this replaces Xlib's default handler, which would end the program on an error.
// Errors of other requests are swallowed without being recorded. Xlib ignores the return value.
int GrabErrorHandler(Display* /*display*/, XErrorEvent* event) {
    const bool grabRequest =
        event->request_code == kRequestGrabKey || event->request_code == kRequestUngrabKey;
    if (grabRequest && g_nGrabError == 0 &&
        (event->error_code == BadAccess || event->error_code == BadValue ||
         event->error_code == BadWindow)) {
        g_nGrabError = event->error_code;
    }
    return 0;
}

// Runs request for each lock-mask variant with the error handler installed, then
// waits for the server's answers; the first error reported, 0 when none.
template <typename Request>
unsigned char ForEachVariant(Display* display, quint32 nativeMods, Request request) {
    // The handler keeps only the first error, so one left from an earlier call would hide the
    // outcome of this one.
    g_nGrabError = 0;
    XErrorHandler previous = XSetErrorHandler(GrabErrorHandler);
    for (const quint32 mask : CGlobalKeyGrabs::kLockMasks) {
        // X compares modifiers exactly, so a grab for Control alone would miss a press with Num
        // Lock on. Control (4) is therefore requested as 4, 20, 6 and 22.
        request(nativeMods | mask);
    }
    // Xlib buffers requests and errors arrive later. Without this round trip they would reach the
    // previous handler after it is restored, and the grab would seem to have succeeded.
    XSync(display, False);
    XSetErrorHandler(previous);
    return g_nGrabError;
}

Display* X11Display() {
    return QX11Info::isPlatformX11() ? QX11Info::display() : nullptr;
}

}  // namespace

CGlobalKeyGrabs& CGlobalKeyGrabs::Instance() {
    static CGlobalKeyGrabs grabs;
    return grabs;
}

QString CGlobalKeyGrabs::Grab(quint32 nativeKey, quint32 nativeMods) {
    Display* display = X11Display();
    if (display == nullptr) {
        return QStringLiteral("there is no X11 display");
    }
    const Window root = QX11Info::appRootWindow();
    const unsigned char error = ForEachVariant(display, nativeMods, [&](quint32 mods) {
        // The asynchronous modes keep keyboard and pointer events flowing; a synchronous grab
        // would freeze them at each press until the client released them.
        XGrabKey(display, int(nativeKey), mods, root, True, GrabModeAsync, GrabModeAsync);
    });
    if (error == 0) {
        return QString();
    }
    // Some variants may have been granted: give every one back.
    Ungrab(nativeKey, nativeMods);
    // error is a local copy, so it still names the refusal although Ungrab has reset the shared
    // variable.
    return error == BadAccess ? QStringLiteral("another program holds it")
                              : QStringLiteral("the X server refused it (error %1)").arg(error);
}

bool CGlobalKeyGrabs::Ungrab(quint32 nativeKey, quint32 nativeMods) {
    Display* display = X11Display();
    if (display == nullptr) {
        return false;
    }
    const Window root = QX11Info::appRootWindow();
    return ForEachVariant(display, nativeMods, [&](quint32 mods) {
               XUngrabKey(display, int(nativeKey), mods, root);
           }) == 0;
}

bool CGlobalKeyGrabs::Add(quint32 nativeKey, quint32 nativeMods, QxtGlobalShortcut* owner) {
    if (nativeKey == 0) {
        SX_LOG(QStringLiteral("A hot key without a key on the keyboard is not grabbed."));
        return false;
    }
    // The [] operator creates an empty list for a new pair. A refused grab must remove that entry
    // again, after which this reference is no longer valid.
    QList<QxtGlobalShortcut*>& holders = m_holders[qMakePair(nativeKey, nativeMods)];
    if (holders.isEmpty()) {
        const QString refused = Grab(nativeKey, nativeMods);
        if (!refused.isEmpty()) {
            m_holders.remove(qMakePair(nativeKey, nativeMods));
            SX_LOG(QStringLiteral("Cannot grab key code %1 with modifiers %2: %3.")
                       .arg(nativeKey)
                       .arg(nativeMods)
                       .arg(refused));
            return false;
        }
    }
    // Removing first keeps an owner from being listed twice and makes it the newest: adding a to
    // [a, b] gives [b, a]. Remove relies on this when it takes a size of 1 to mean the last
    // holder.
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
    // The key is released before the list changes, so a failed release leaves the holder in place.
    // With two or more holders the server is not asked at all.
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
        // erase() returns the next entry; stepping on from an erased iterator would be invalid.
        it = it->isEmpty() ? m_holders.erase(it) : std::next(it);
    }
}

void CGlobalKeyGrabs::Activate(quint32 nativeKey, quint32 nativeMods) {
    const auto found = m_holders.constFind(qMakePair(nativeKey, nativeMods));
    if (found == m_holders.constEnd() || found->isEmpty()) {
        return;
    }
    // When the newest holder is disabled the press is dropped, not passed on to an older one.
    QxtGlobalShortcut* newest = found->last();
    if (newest->isEnabled()) {
        // A slot may add or remove holders, so nothing from the table is used after this signal.
        emit newest->activated(newest);
    }
}

bool CGlobalKeyGrabs::nativeEventFilter(const QByteArray& eventType, void* message,
                                        long* /*result*/) {
    // The type of message depends on eventType, so the casts below hold only for xcb events.
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client; masking it lets 0x82 count as a key press
    // (2) too.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS) {
        return false;
    }
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    // Control with Num Lock arrives as 0x14, and the mask leaves 4, the value the pair was stored
    // under. A pair stored with bits outside kMatchedMods would never be found here.
    Activate(press->detail, press->state & kMatchedMods);
    return false;
}
