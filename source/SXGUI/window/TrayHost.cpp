// The tray icon and global hot key (see TrayHost.h).
#include "window/TrayHost.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMenu>

#include "client/RpcClientSxGui.h"
#include "desktop/QxtGlobalShortcut.h"
#include "filetypes/ListTexts.h"
#include "front/RpcServerGUI.h"
#include "log/Logger.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "window/SXGUI.h"
#include "window/SelfRestart.h"
#include "window/SettingFlag.h"
#include "window/TrayHotkeyConfigDlg.h"

namespace {

// The balloon's title: six characters.
constexpr char kBalloonTitle[] = "Serlix";
// In milliseconds, as showMessage takes it: ten seconds.
constexpr int kBalloonMs = 10000;
// The balloon is shown on this many closes after each start.
constexpr int kBalloonCloses = 2;

// QMenu puts what follows the tab into its shortcut column, so the key is displayed there without
// being a shortcut of the action.
QString ShowEntryText(const QString& hotkey) {
    return QStringLiteral("%1\t%2").arg(ListText(1195), hotkey);
}

QAction* MenuEntry(QMenu* menu, const char* icon, const QString& text) {
    return menu->addAction(QIcon(QString::fromLatin1(icon)), text);
}

}  // namespace

CTrayHost::CTrayHost(CSXGUI& window) : QObject(&window), m_window(window) {}

QString CTrayHost::StoredHotkey() {
    QString hotkey;
    GetSettingValue(QString::fromLatin1(kSettingTrayHotkey), hotkey);
    // Init empties the setting when a key cannot be registered, so the start after that tries the
    // default key again.
    return hotkey.isEmpty() ? QString::fromLatin1(kDefaultHotkey) : hotkey;
}

void CTrayHost::Init() {
    m_trayIcon = nullptr;
    m_bHotkeyOn = false;
    // This program's own service is not listening yet: an answer is another one.
    CRpcClientSxGui other;
    // Returning here leaves the icon, the hot key and m_actShow null; CloseToTray then returns
    // false and SetHotkey skips the menu text.
    if (other.Connect()) {
        return;
    }
    const QString hotkey = StoredHotkey();
    // The icon comes first and does not depend on the key, so the tray works even when the
    // registration fails.
    BuildTrayIcon(hotkey);
    RegisterHotkey(hotkey);
    if (!m_bHotkeyOn && !SetSettingValue(QString::fromLatin1(kSettingTrayHotkey), QString())) {
        SX_LOG(QStringLiteral("Cannot empty the tray hot key setting."));
    }
}

void CTrayHost::BuildTrayIcon(const QString& hotkey) {
    // setContextMenu does not take ownership of the menu, so the window is made its parent and
    // deletes it.
    auto* menu = new QMenu(&m_window);
    menu->setObjectName(QStringLiteral("menuTray"));
    m_actShow = MenuEntry(menu, ":/ICO/Resources/home.png", ShowEntryText(hotkey));
    QAction* newSearch = MenuEntry(menu, ":/ICO/Resources/new.png", ListText(1019));
    menu->addSeparator();
    QAction* quit = MenuEntry(menu, ":/ICO/Resources/stop_32.png", ListText(1021));
    connect(m_actShow, &QAction::triggered, &m_window, &CSXGUI::onShowFromTray);
    connect(newSearch, &QAction::triggered, &m_window, &CSXGUI::onActNewSearch);
    connect(quit, &QAction::triggered, &m_window, &CSXGUI::onQuit);
    m_trayIcon = new QSystemTrayIcon(m_window.windowIcon(), &m_window);
    m_trayIcon->setObjectName(QStringLiteral("m_trayIcon"));
    m_trayIcon->setToolTip(m_window.windowTitle());
    m_trayIcon->setContextMenu(menu);
    m_trayIcon->show();
    connect(m_trayIcon, &QSystemTrayIcon::activated, &m_window, &CSXGUI::onSystemTrayIcon);
}

void CTrayHost::RegisterHotkey(const QString& text) {
    // The old pointer is overwritten, so a caller has to delete the previous hot key first;
    // otherwise it would stay registered as a child of the window with nothing here pointing to
    // it.
    m_hotkey = new QxtGlobalShortcut(&m_window);
    m_hotkey->setShortcut(QKeySequence::fromString(text, QKeySequence::NativeText));
    // The failed object stays in m_hotkey, so a pointer that is not null does not mean a working
    // key: m_bHotkeyOn or isValid tells.
    if (!m_hotkey->isValid()) {
        SX_LOG(QStringLiteral("The hot key %1 cannot be registered.").arg(text));
        return;
    }
    m_bHotkeyOn = true;
    connect(m_hotkey, &QxtGlobalShortcut::activated, &m_window, &CSXGUI::onCallTray);
    SX_LOG(QStringLiteral("The hot key %1 is registered.").arg(text));
}

QString CTrayHost::LetGoHotkey() {
    m_bHotkeyOn = false;
    // A key that was never registered has nothing to release and gives an empty text, which tells
    // the callers that there is nothing to take back. Its object is left in place.
    if (m_hotkey == nullptr || !m_hotkey->isValid()) {
        return QString();
    }
    // The text has to be read before the delete, in the native form that RegisterHotkey parses.
    const QString active = m_hotkey->shortcut().toString(QKeySequence::NativeText);
    delete m_hotkey;  // ungrabs, and waits for the X server to have done it
    m_hotkey = nullptr;
    return active;
}

bool CTrayHost::StartNewInstance() {
    CRpcServerGUI* service = m_window.m_pRpcServerGui;
    // Remembers whether this call stopped the service, so that a failed start restarts only what
    // was running before. Both the service and the key have to be free before the new process runs
    // its Init.
    const bool served = service != nullptr && service->Stop();
    const QString active = LetGoHotkey();
    // On success neither is taken back: this instance runs on without its service and hot key
    // until it quits.
    if (CSelfRestart::StartNewInstance()) {
        return true;
    }
    if (served) {
        service->Start();
    }
    if (!active.isEmpty()) {
        RegisterHotkey(active);
    }
    return false;
}

void CTrayHost::Activated(QSystemTrayIcon::ActivationReason reason) {
    // A single click toggles the window, while a double or middle click only ever shows it. Other
    // reasons, such as the request for the context menu, need no code here because the icon has
    // its menu set.
    if (reason == QSystemTrayIcon::Trigger) {
        CallTray();
    } else if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::MiddleClick) {
        ShowFromTray();
    }
}

void CTrayHost::ShowFromTray() {
    if (m_window.isHidden()) {
        // show() would bring a window that was minimised before it was hidden back as minimised,
        // so that case needs showNormal().
        m_window.isMinimized() ? m_window.showNormal() : m_window.show();
    } else if (m_window.isMinimized()) {
        m_window.showNormal();
    }
    BringToFront();
}

void CTrayHost::CallTray() {
    // Only a window the user is really working in is hidden. One that is visible but behind
    // another program's window is not active, so the key raises it instead of hiding it.
    if (m_window.isVisible() && !m_window.isMinimized() && m_window.isActiveWindow()) {
        m_window.hide();
        if (m_trayIcon != nullptr) {
            m_trayIcon->setToolTip(m_window.windowTitle());
        }
        return;
    }
    if (m_window.isVisible()) {
        m_window.showNormal();
    } else {
        m_window.isMinimized() ? m_window.showNormal() : m_window.show();
    }
    BringToFront();
}

void CTrayHost::BringToFront() {
    m_window.activateWindow();
    m_window.raise();
    // The pattern box has to be editable, since lineEdit() is null for other combo boxes.
    // Selecting the whole text lets the next typing replace the last pattern.
    QLineEdit* edit = m_window.m_comboPattern->lineEdit();
    edit->setFocus(Qt::ActiveWindowFocusReason);
    edit->selectAll();
}

void CTrayHost::SetHotkey() {
    // The active key is let go while the dialog runs: the X server hands the
    // presses of a grabbed key to the grab, not to the dialog, so the user could
    // not press it again (to keep it, or to store it after a start that stored
    // none). A cancel takes it back.
    const QString active = LetGoHotkey();
    QString text;
    // Reads the setting itself and not StoredHotkey, so with nothing stored the dialog starts
    // empty and Alt+Q counts as a change that can be saved.
    GetSettingValue(QString::fromLatin1(kSettingTrayHotkey), text);
    CTrayHotkeyConfigDlg dialog(text);
    // The dialog writes to text only when it accepts, so a cancel leaves both the setting and the
    // menu entry as they were.
    if (dialog.exec() != QDialog::Accepted) {
        if (!active.isEmpty()) {
            RegisterHotkey(active);
        }
        return;
    }
    // LetGoHotkey leaves an object whose registration failed, and that one is removed here before
    // RegisterHotkey makes the next.
    delete m_hotkey;
    m_hotkey = nullptr;
    if (!SetSettingValue(QString::fromLatin1(kSettingTrayHotkey), text)) {
        SX_LOG(QStringLiteral("Cannot store the tray hot key %1.").arg(text));
    }
    if (m_actShow != nullptr) {
        m_actShow->setText(ShowEntryText(text));
    }
    RegisterHotkey(text);
}

bool CTrayHost::CloseToTray() {
    // A null icon means Init found another instance. The tray is asked for at each close, since a
    // desktop panel can go away while the program runs.
    if (m_trayIcon == nullptr || !QSystemTrayIcon::isSystemTrayAvailable() ||
        !IsSettingOn(kSettingSystemTray, "1")) {
        return false;
    }
    if (auto* dock = m_window.findChild<QDockWidget*>(QStringLiteral("m_widgetTranslator"))) {
        // A floating dock is a window of its own; docked again, it disappears together with the
        // main window.
        if (dock->isFloating()) {
            dock->setFloating(false);
        }
    }
    m_window.hide();
    m_trayIcon->setVisible(true);
    m_trayIcon->setToolTip(m_window.windowTitle());
    // The counter starts at 0 in each run, so closes one and two show the balloon and the third
    // finds 2 < 2 false. m_hotkey may be used in the text because m_bHotkeyOn is true only while a
    // registered key exists.
    if (m_nTrayTipCount < kBalloonCloses) {
        const QString text =
            m_bHotkeyOn
                ? ListText(1198).arg(m_hotkey->shortcut().toString(QKeySequence::PortableText))
                : ListText(1201);
        m_trayIcon->showMessage(QString::fromLatin1(kBalloonTitle), text,
                                QIcon(QStringLiteral(":/ICO/SXGUI.ico")), kBalloonMs);
        ++m_nTrayTipCount;
    }
    return true;
}
