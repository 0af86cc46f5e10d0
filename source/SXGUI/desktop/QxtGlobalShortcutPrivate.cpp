// The X11 part of a global hot key (see QxtGlobalShortcutPrivate.h).
#include "desktop/QxtGlobalShortcutPrivate.h"

#include <QChar>
#include <QX11Info>

#include "desktop/GlobalKeyGrabs.h"
#include "desktop/X11KeyTable.h"

// Xlib last: its macros (Bool, Status...) would break Qt's headers.
#include <X11/Xlib.h>

namespace {

// The modifier bits of a key code (Shift, Control, Alt, Meta).
constexpr uint kModifierBits = 0x1e000000;

}  // namespace

QxtGlobalShortcutPrivate::~QxtGlobalShortcutPrivate() {
    unsetShortcut();
    CGlobalKeyGrabs::Instance().Forget(owner);
}

bool QxtGlobalShortcutPrivate::setShortcut(const QKeySequence& shortcut) {
    unsetShortcut();
    const uint code = shortcut.isEmpty() ? 0 : uint(shortcut[0]);
    mods = Qt::KeyboardModifiers(code & kModifierBits);
    key = Qt::Key(QChar::toLower(code & ~kModifierBits));
    // No key at all (an empty sequence, or a text such as "Ctrl+"): nothing to grab.
    nativeKey = key == 0 || key == Qt::Key_unknown ? 0 : nativeKeycode(key);
    nativeMods = nativeModifiers(mods);
    registered = CGlobalKeyGrabs::Instance().Add(nativeKey, nativeMods, owner);
    return registered;
}

bool QxtGlobalShortcutPrivate::unsetShortcut() {
    if (!registered || !CGlobalKeyGrabs::Instance().Remove(nativeKey, nativeMods, owner)) {
        return false;
    }
    registered = false;
    return true;
}

quint32 QxtGlobalShortcutPrivate::nativeModifiers(Qt::KeyboardModifiers mods) {
    quint32 native = 0;
    if (mods & Qt::ShiftModifier) {
        native |= ShiftMask;
    }
    if (mods & Qt::ControlModifier) {
        native |= ControlMask;
    }
    if (mods & Qt::AltModifier) {
        native |= Mod1Mask;
    }
    if (mods & Qt::MetaModifier) {
        native |= Mod4Mask;
    }
    return native;
}

quint32 QxtGlobalShortcutPrivate::nativeKeycode(Qt::Key key) {
    Display* display = QX11Info::isPlatformX11() ? QX11Info::display() : nullptr;
    if (display == nullptr) {
        return 0;
    }
    const QByteArray name = QKeySequence(key).toString(QKeySequence::PortableText).toLatin1();
    KeySym keysym = XStringToKeysym(name.constData());
    if (keysym == NoSymbol) {
        keysym = FallbackKeysym(key);
    }
    if (keysym == NoSymbol) {
        keysym = key & 0xffff;
    }
    return XKeysymToKeycode(display, keysym);
}
