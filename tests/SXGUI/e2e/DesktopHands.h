// The user's hands and eyes on an X display for the end-to-end tests: xdotool
// finds a program's window, focuses it, types text and presses keys; the screen
// grabber (sx_screen_grab) saves the screen to build/screenshots/<suite>/. Every
// command is a child process with a bound; a command that runs out of time is
// killed and counts as failed. Test thread only; DISPLAY names the display.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

namespace sxtest {

class DesktopHands {
public:
    explicit DesktopHands(const QString& suite) : m_suite(suite) {}

    // The id of the first visible window of process pid, waiting up to timeoutMs;
    // false when none appeared.
    bool FindWindow(qint64 pid, int timeoutMs);
    // Waits up to timeoutMs for another visible window of the process (a message
    // box), presses Return in it and waits until it has gone; false when none came
    // or it stayed.
    bool AnswerBox(qint64 pid, int timeoutMs);
    // Answers every box the process shows now, one after another; true when none
    // is left.
    bool AnswerOpenBoxes(qint64 pid, int timeoutMs);
    // Gives the found window the keyboard (there is no window manager to do it).
    bool Focus();
    // The visible windows of the process other than the found one.
    QStringList OtherWindows(qint64 pid);
    // What X calls the program's windows without a title of their own, as its open
    // menus are: the program's name.
    static constexpr char kUntitled[] = "Serlix";
    // Waits up to timeoutMs for a visible window with a title of its own of the
    // process that is neither the found one nor in known (a closing menu is none),
    // and gives it the keyboard; its id goes to id.
    bool FocusNewWindow(qint64 pid, const QStringList& known, int timeoutMs, QString* id = nullptr);
    // Gives the window id the keyboard.
    bool FocusWindow(const QString& id);
    // Types text as key strokes into the focused widget.
    bool Type(const QString& text);
    // Presses keys given in xdotool's names, one after another ("ctrl+f", "Return").
    bool Keys(const QStringList& keys);
    // Clicks the left button at x, y of the found window.
    bool Click(int x, int y);
    // Saves the screen as <name>.png in the suite's screenshot folder once it has
    // settled: two grabs in a row show the same picture (rows and texts arrive on
    // the program's timers), or at most timeoutMs passed (then the last grab).
    bool Shoot(const QString& name, int timeoutMs = 10000);
    // The file Shoot writes for name.
    QString ShotFile(const QString& name) const;
    // Where the found window is on the screen; empty when xdotool cannot tell.
    QRect WindowRect();
    // Gives the found window a new size, as a user dragging its corner would.
    bool Resize(int width, int height);

    // Runs xdotool with args, at most timeoutMs; true when it exited with 0, its
    // output (trimmed) in output.
    static bool Xdotool(const QStringList& args, QString* output = nullptr, int timeoutMs = 30000);

private:
    QString m_suite;
    QString m_window;
};

}  // namespace sxtest
