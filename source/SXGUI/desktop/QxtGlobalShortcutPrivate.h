// The X11 part of one global hot key (QxtGlobalShortcut): the key and modifiers of
// its sequence, their X key code and modifier mask, and whether the pair is held
// in the process's grabs (CGlobalKeyGrabs). Key codes: the sequence's first key
// without its modifier bits, lower-cased; its X key code comes from the keysym of
// its portable text (XStringToKeysym), else from our fallback table (X11KeyTable),
// else from the key's low 16 bits. Modifiers map Shift, Control, Alt and Meta to
// the X masks 1, 4, 8 and 64; other bits are dropped. Main thread.
#pragma once

#include <QKeySequence>
#include <QtGlobal>

class QxtGlobalShortcut;

class QxtGlobalShortcutPrivate {
public:
    explicit QxtGlobalShortcutPrivate(QxtGlobalShortcut* owner) : owner(owner) {}
    ~QxtGlobalShortcutPrivate();

    bool setShortcut(const QKeySequence& shortcut);
    bool unsetShortcut();

    // The X key code of key; 0 when there is no X11 display or no key makes it.
    static quint32 nativeKeycode(Qt::Key key);
    static quint32 nativeModifiers(Qt::KeyboardModifiers mods);

    bool enabled = true;
    Qt::Key key = Qt::Key(0);
    Qt::KeyboardModifiers mods;
    quint32 nativeKey = 0;
    quint32 nativeMods = 0;
    bool registered = false;
    QxtGlobalShortcut* owner = nullptr;
};
