// A second X client for tests on a real X server, on a connection of its own to
// the test's display: it grabs keys (as another program holding a combination
// would), presses keys through XTest (as the user's hands), and owns a small
// window that records the key presses it receives, those of its grabs included
// (as any other program on the desktop that must keep getting its keys). Test
// thread only; DISPLAY names the display.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

typedef struct _XDisplay Display;

namespace sxtest {

class XClient {
public:
    // X modifier masks, as Grab takes them.
    static constexpr quint32 kControlMask = 4;
    static constexpr quint32 kAltMask = 8;

    XClient();
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool IsOpen() const { return m_display != nullptr; }
    // The key code of an X keysym name ("q", "Num_Lock").
    quint32 Keycode(const char* keysymName) const;
    // Grabs the key with these modifiers on the root window; false when the
    // server refused (another client holds it). Released in the destructor.
    bool Grab(quint32 keycode, quint32 mods);
    void Ungrab(quint32 keycode, quint32 mods);
    // Presses and releases the keys in order (names of keysyms), the first ones
    // held while the last goes down, then waits for the server.
    void Press(std::initializer_list<const char*> keysymNames);

    // Maps a window of 240 by 120 pixels titled title at x, y; its id in decimal
    // (as xdotool takes it), empty when it could not be made.
    QString OpenWindow(const QString& title, int x, int y);
    // The key presses received so far, on the window and through the grabs, each
    // as xdotool names it ("ctrl+a", "alt+q", "b"): Shift, Control and Alt only.
    QStringList ReceivedKeys();

private:
    Display* m_display = nullptr;
    unsigned long m_window = 0;
    QStringList m_received;
};

}  // namespace sxtest
