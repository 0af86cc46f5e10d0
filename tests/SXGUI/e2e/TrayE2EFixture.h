// The fixture of the end-to-end tests of the tray and the global hot key: on top
// of the search program's fixture, Debian's trayer hosts a system tray in a strip
// along the top of the Xvfb screen, and xdotool tells the program's windows apart
// (the main window, its tray icon, an open menu, a dialog) and clicks them. The
// program is started for the tray with "/a". Test thread only.
#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "GuiE2ETest.h"

namespace sxtest {

class TrayE2EFixture : public GuiE2ETest {
protected:
    TrayE2EFixture() : GuiE2ETest(QStringLiteral("window")) {}
    void TearDown() override;

    static bool TrayerMissing(std::string& why);
    // Starts trayer and waits until its strip is on the screen; a trayer that ends
    // before is started again (a few times). What an ended one wrote is TrayerOutput.
    bool StartTrayer();
    QString TrayerOutput() const { return QString::fromLocal8Bit(m_trayerOutput); }
    // Starts the program for the tray over a folder with one note ("harbour
    // lantern"), hotkey stored as the tray hot key when it is not null, waits until
    // it has loaded the index.
    void StartForTray(const QString& hotkey = QString());
    // Presses key (xdotool's name) to show the window the first time, answers the
    // boxes the start left (held while it was hidden, they come up with it) and
    // gives the window the keyboard; true when it is in front.
    bool ShowFirstTime(const QString& key);
    // Once, after the window first shows: answers the boxes the start left and
    // gives the window the keyboard; true when none is left.
    bool AnswerBoxes();

    struct Window {
        QString id;
        QString name;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    // The program's visible windows: the main window, dialogs, message boxes, menus
    // and the tray icon (a small one).
    QList<Window> VisibleWindows();
    // The main window (its title holds the program's name) while it is on the
    // screen; an empty id otherwise.
    Window MainWindow();
    bool Shown() { return !MainWindow().id.isEmpty(); }
    // The main window is on the screen and has the keyboard: what the user types
    // reaches it. (Qt gives it the focus only once it is mapped and exposed, a
    // moment after it shows.)
    bool InFront();
    // The tray icon in trayer's strip; an empty id while there is none.
    Window TrayIcon();
    // An open menu (a window without a title); an empty id while there is none.
    Window OpenMenu();
    // Dialogs and message boxes: the titled windows other than the main window.
    QList<Window> Boxes();
    // The window's title; empty when it has gone.
    static QString WindowName(const QString& id);
    // Clicks button at x, y of the window.
    static bool ClickIn(const Window& window, int x, int y, int button = 1);
    // Runs xdotool with args; true when it ended with 0 in time.
    static bool Xdotool(const QStringList& args, QString* output = nullptr);
    qint64 Pid() const { return m_gui->processId(); }

private:
    bool StartTrayerOnce();

    QProcess m_trayer;
    QByteArray m_trayerOutput;
};

}  // namespace sxtest

// The start of every tray test body: skipped without the tools or trayer; the
// outer run only waits for its copy under Xvfb, the copy starts trayer.
#define SX_E2E_WITH_TRAY()                                                        \
    do {                                                                          \
        std::string whyNot;                                                       \
        if (TrayerMissing(whyNot)) {                                              \
            GTEST_SKIP() << whyNot;                                               \
        }                                                                         \
        SX_E2E_ON_DISPLAY();                                                      \
        ASSERT_TRUE(StartTrayer()) << "trayer: " << TrayerOutput().toStdString(); \
    } while (false)
