// The main window's tray icon and global hot key. Set up once (Init, at the end of
// the window's set-up) and only when no other search program answers on its local
// service: a second window has neither. The tray menu shows the window ("%1\t%2":
// text 1195 and the hot key), starts a new window, or quits. The hot key (setting
// "TrayHotkey", native key-sequence text; empty or missing means "Alt+Q") toggles
// the window between hidden and in front; when it cannot be registered the setting
// is emptied and the tray works on. The tool menu's dialog sets a new key, active
// at once; while it runs the active key is let go (so that it can be pressed into
// the dialog) and a cancel takes it back. Closing the window hides it to the tray while the
// system-tray setting is on and a tray is really there (else nothing would bring it back); a
// balloon says so on the first two closes. A restart hands the running instance's part to the
// new instance: the local service and the hot key are let go before it starts (else it would find
// this one answering and set up no tray, and could not grab the key, which would empty a custom
// key's setting), and taken back when it could not be started. Main thread; owned by the window,
// which it shows, hides and raises.
#pragma once

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

class CSXGUI;
class QAction;
class QxtGlobalShortcut;

class CTrayHost : public QObject {
    Q_OBJECT
public:
    // The hot key when none is stored.
    static constexpr char kDefaultHotkey[] = "Alt+Q";

    explicit CTrayHost(CSXGUI& window);

    void Init();
    void Activated(QSystemTrayIcon::ActivationReason reason);
    // Brings the window to the front with the search text selected.
    void ShowFromTray();
    // The hot key's toggle: hides the window in front, else brings it to the front.
    void CallTray();
    // The tool menu's hot-key dialog, and the new key registered when it accepted one.
    void SetHotkey();
    // A close of the window: true when it went to the tray instead.
    bool CloseToTray();
    // Starts a new instance of this program (CSelfRestart) as above; true when it started.
    bool StartNewInstance();

    QSystemTrayIcon* TrayIcon() const { return m_trayIcon; }
    QxtGlobalShortcut* Hotkey() const { return m_hotkey; }
    bool IsHotkeyOn() const { return m_bHotkeyOn; }

private:
    static QString StoredHotkey();
    void BuildTrayIcon(const QString& hotkey);
    // A new window-owned hot key for text, connected when it could be registered.
    void RegisterHotkey(const QString& text);
    // Lets go of the active hot key: its text, empty when none was active.
    QString LetGoHotkey();
    void BringToFront();

    CSXGUI& m_window;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QxtGlobalShortcut* m_hotkey = nullptr;
    bool m_bHotkeyOn = false;
    int m_nTrayTipCount = 0;
    QAction* m_actShow = nullptr;
};
