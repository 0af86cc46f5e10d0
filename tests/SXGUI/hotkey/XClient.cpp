// The hot-key tests' second X client (see XClient.h).
#include "XClient.h"

#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace sxtest {

namespace {

// Grab and Ungrab change passive key grabs on the root window, while Press resolves names through
// Keycode and injects the events with XTest. Each of the three ends in XSync, so the server has
// handled the requests before the caller goes on. Xlib hands errors to a process-wide handler
// without a user argument, so a refusal reaches Grab through this flag.
bool g_bRefused = false;

int NoteError(Display*, XErrorEvent* event) {
    g_bRefused = g_bRefused || event->error_code == BadAccess;
    return 0;
}

}  // namespace

XClient::XClient() : m_display(XOpenDisplay(nullptr)) {}

XClient::~XClient() {
    if (m_display != nullptr) {
        XUngrabKey(m_display, AnyKey, AnyModifier, DefaultRootWindow(m_display));
        XCloseDisplay(m_display);
    }
}

quint32 XClient::Keycode(const char* keysymName) const {
    return XKeysymToKeycode(m_display, XStringToKeysym(keysymName));
}

bool XClient::Grab(quint32 keycode, quint32 mods) {
    g_bRefused = false;
    XErrorHandler previous = XSetErrorHandler(NoteError);
    XGrabKey(m_display, int(keycode), mods, DefaultRootWindow(m_display), True, GrabModeAsync,
             GrabModeAsync);
    // XGrabKey returns before the server answers; the sync brings a BadAccess in while NoteError
    // is still installed.
    XSync(m_display, False);
    XSetErrorHandler(previous);
    return !g_bRefused;
}

void XClient::Ungrab(quint32 keycode, quint32 mods) {
    XUngrabKey(m_display, int(keycode), mods, DefaultRootWindow(m_display));
    XSync(m_display, False);
}

void XClient::Press(std::initializer_list<const char*> keysymNames) {
    std::vector<quint32> codes;
    for (const char* name : keysymNames) {
        codes.push_back(Keycode(name));
    }
    for (const quint32 code : codes) {
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    }
    // Released in reverse, so a modifier pressed first is let go last.
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
        XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
    }
    XSync(m_display, False);
}

}  // namespace sxtest
