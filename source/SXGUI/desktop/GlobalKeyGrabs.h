// The process's key grabs on the X11 desktop, shared by every global hot key
// (QxtGlobalShortcut): for each (X key code, X modifier mask) pair the objects that
// hold it, newest last. The first holder of a pair grabs the key on the root window
// with the four lock-mask variants (none, Num Lock, Caps Lock, both); later holders
// of the same pair share that grab, and the newest receives the presses; the grab
// is released when the last holder lets go. So a trial of the active key (the
// hot-key dialog's) neither fails nor kills the active hot key when it ends.
//
// X is reached through Qt's own connection (QX11Info): grabs on another
// connection would never reach Qt's event filter. Grab errors (BadAccess when
// another client holds the key) are read after a round trip (XSync). Key code 0
// (an empty or unknown key) is never grabbed: XGrabKey would take every key.
// The native event filter is installed with the first grab and stays for the
// program's life, so no hot key's destruction takes the others' presses with it.
// A press with Num Lock or Caps Lock on matches the same pair. Without an X11
// display nothing is grabbed. Main thread only.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

class QxtGlobalShortcut;

class CGlobalKeyGrabs : public QAbstractNativeEventFilter {
public:
    // The lock masks every grab is made with, in order: none, Num Lock (Mod2),
    // Caps Lock (Lock), both.
    static constexpr quint32 kLockMasks[] = {0, 16, 2, 18};
    // Shift, Control, Alt (Mod1) and Super (Mod4): the state bits a press is matched by.
    static constexpr quint32 kMatchedMods = 0x4d;

    static CGlobalKeyGrabs& Instance();

    // Adds owner as the newest holder of the pair, grabbing it when it is the
    // first; false (owner not added) when the key code is 0, there is no X11
    // display, or the server refused a grab (all four are then released); the log
    // says which.
    bool Add(quint32 nativeKey, quint32 nativeMods, QxtGlobalShortcut* owner);
    // Removes owner from the pair, releasing the grab with the last holder; false
    // when owner does not hold the pair or the release failed (it then stays).
    bool Remove(quint32 nativeKey, quint32 nativeMods, QxtGlobalShortcut* owner);
    // Drops owner from every pair without releasing anything: for an owner that
    // goes although its release failed, so no press reaches it afterwards.
    void Forget(QxtGlobalShortcut* owner);
    // Emits the newest holder's activated when it is enabled.
    void Activate(quint32 nativeKey, quint32 nativeMods);

    // Never consumes an event: key presses of a held pair activate its holder.
    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    CGlobalKeyGrabs() = default;
    // Grabs the four variants; why they could not all be had (for the log), empty
    // when they were.
    static QString Grab(quint32 nativeKey, quint32 nativeMods);
    // Releases the four variants; false when the server reported an error.
    static bool Ungrab(quint32 nativeKey, quint32 nativeMods);

    QHash<QPair<quint32, quint32>, QList<QxtGlobalShortcut*>> m_holders;
    bool m_bFilterInstalled = false;
};
