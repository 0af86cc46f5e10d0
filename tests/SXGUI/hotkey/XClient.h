// A second X client for the hot-key tests, on a connection of its own to the
// test's display: it grabs keys (as another program holding a combination would)
// and presses keys through XTest (as the user's hands). Test thread only.
#pragma once

#include <QtGlobal>

typedef struct _XDisplay Display;

namespace sxtest {

class XClient {
public:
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

private:
    Display* m_display = nullptr;
};

}  // namespace sxtest
