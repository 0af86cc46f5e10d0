// A global hot key (see QxtGlobalShortcut.h).
#include "desktop/QxtGlobalShortcut.h"

#include "desktop/QxtGlobalShortcutPrivate.h"

// Passes each call to the private object, which holds the key state and the X11 registration, so
// this class stays free of X11 types.
QxtGlobalShortcut::QxtGlobalShortcut(QObject* parent)
    : QObject(parent), d(std::make_unique<QxtGlobalShortcutPrivate>(this)) {}

QxtGlobalShortcut::~QxtGlobalShortcut() = default;

bool QxtGlobalShortcut::setShortcut(const QKeySequence& shortcut) {
    return d->setShortcut(shortcut);
}

QKeySequence QxtGlobalShortcut::shortcut() const {
    // Key and modifiers use separate bits, so OR joins them: Ctrl 0x04000000 and F1 0x01000030
    // give 0x05000030.
    return QKeySequence(int(d->key) | int(d->mods));
}

bool QxtGlobalShortcut::isEnabled() const {
    return d->enabled;
}

bool QxtGlobalShortcut::isValid() const {
    return d->registered;
}

quint32 QxtGlobalShortcut::nativeKey() const {
    return d->nativeKey;
}

quint32 QxtGlobalShortcut::nativeModifiers() const {
    return d->nativeMods;
}

void QxtGlobalShortcut::setEnabled(bool enabled) {
    d->enabled = enabled;
}

void QxtGlobalShortcut::setDisabled(bool disabled) {
    d->enabled = !disabled;
}
