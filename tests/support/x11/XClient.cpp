// The tests' second X client (see XClient.h).
#include "XClient.h"

#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace sxtest {

namespace {

constexpr unsigned int kWindowWidth = 240;
constexpr unsigned int kWindowHeight = 120;

// Xlib error handlers get no user data, so the result of a grab travels through this global.
bool g_bRefused = false;

// Stands in for Xlib's default handler, which would end the program. It keeps an earlier refusal
// and ignores errors other than BadAccess.
int NoteError(Display*, XErrorEvent* event) {
    g_bRefused = g_bRefused || event->error_code == BadAccess;
    return 0;
}

// The press as xdotool names it: the modifiers held, then the key's keysym name.
QString PressName(XKeyEvent* press) {
    QString name;
    // The table's order fixes the order of the prefixes: Control and Shift held with a give
    // "ctrl+shift+a". Other state bits, such as Num Lock, add nothing.
    const struct {
        unsigned int mask;
        const char* text;
    } modifiers[] = {{ControlMask, "ctrl+"}, {Mod1Mask, "alt+"}, {ShiftMask, "shift+"}};
    for (const auto& modifier : modifiers) {
        if ((press->state & modifier.mask) != 0) {
            name += QLatin1String(modifier.text);
        }
    }
    // The key's own symbol, whatever Shift makes of it.
    const char* symbol = XKeysymToString(XLookupKeysym(press, 0));
    return name + QLatin1String(symbol != nullptr ? symbol : "?");
}

}  // namespace

// A failed open leaves m_display null, which IsOpen reports; Keycode, Grab, Ungrab and Press need
// an open display.
XClient::XClient() : m_display(XOpenDisplay(nullptr)) {}

XClient::~XClient() {
    if (m_display == nullptr) {
        return;
    }
    // Drops this client's key grabs on the root window in one call, while the connection is still
    // open.
    XUngrabKey(m_display, AnyKey, AnyModifier, DefaultRootWindow(m_display));
    if (m_window != 0) {
        XDestroyWindow(m_display, m_window);
    }
    XCloseDisplay(m_display);
}

quint32 XClient::Keycode(const char* keysymName) const {
    return XKeysymToKeycode(m_display, XStringToKeysym(keysymName));
}

// XGrabKey returns before the server has judged the request, so a refusal arrives later as an
// error that NoteError notes. The modifiers must match exactly: a grab of Control alone does not
// fire while Num Lock is also on.
bool XClient::Grab(quint32 keycode, quint32 mods) {
    g_bRefused = false;
    XErrorHandler previous = XSetErrorHandler(NoteError);
    XGrabKey(m_display, int(keycode), mods, DefaultRootWindow(m_display), True, GrabModeAsync,
             GrabModeAsync);
    // Waits until any error has been handled; restoring the handler sooner would send a refusal to
    // the previous one.
    XSync(m_display, False);
    XSetErrorHandler(previous);
    return !g_bRefused;
}

void XClient::Ungrab(quint32 keycode, quint32 mods) {
    XUngrabKey(m_display, int(keycode), mods, DefaultRootWindow(m_display));
    XSync(m_display, False);
}

// For Control_L and q the server sees Control down, q down, q up, Control up. Releasing in reverse
// keeps the modifiers held until the last key is up.
void XClient::Press(std::initializer_list<const char*> keysymNames) {
    std::vector<quint32> codes;
    for (const char* name : keysymNames) {
        codes.push_back(Keycode(name));
    }
    for (const quint32 code : codes) {
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    }
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
        XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
    }
    XSync(m_display, False);
}

// A client has one window at most; a second call returns an empty string and leaves the first
// window as it is.
QString XClient::OpenWindow(const QString& title, int x, int y) {
    if (m_display == nullptr || m_window != 0) {
        return QString();
    }
    const int screen = DefaultScreen(m_display);
    m_window = XCreateSimpleWindow(m_display, RootWindow(m_display, screen), x, y, kWindowWidth,
                                   kWindowHeight, 1, BlackPixel(m_display, screen),
                                   WhitePixel(m_display, screen));
    XStoreName(m_display, m_window, title.toUtf8().constData());
    // Selected before mapping, so that no press is missed once the window is visible.
    XSelectInput(m_display, m_window, KeyPressMask);
    XMapRaised(m_display, m_window);
    XSync(m_display, False);
    return QString::number(m_window);
}

// The list grows over the client's life and is not cleared here, so each call returns earlier
// presses too.
QStringList XClient::ReceivedKeys() {
    if (m_display == nullptr) {
        return m_received;
    }
    // XNextEvent blocks on an empty queue, so it is called only while events are pending. Those
    // that are not key presses are dropped.
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == KeyPress) {
            m_received << PressName(&event.xkey);
        }
    }
    return m_received;
}

}  // namespace sxtest
