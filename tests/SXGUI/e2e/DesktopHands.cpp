// The user's hands and eyes on an X display (see DesktopHands.h).
#include "DesktopHands.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "TestEnvironment.h"

namespace sxtest {

namespace {

// Every action here ends in a child process run by RunBounded, most of them through Xdotool, and
// its exit code becomes the result. FindWindow must succeed first: it stores the window id that
// Focus, Click, Resize and WindowRect act on and that OtherWindows leaves out. Message boxes and
// dialogs are told apart from that window by listing the process's visible windows again and again
// until one appears or goes. Shoot works without the id, as it grabs the whole screen.
constexpr int kTypeDelayMs = 40;
// Has to stay above the 448 ms of the program's row timer, or two grabs could fall between two
// ticks and look settled too early.
constexpr int kSettleMs = 500;
// More boxes at once than a start can show means they keep coming back.
constexpr int kMaxOpenBoxes = 8;

// Runs program with args to its end, at most timeoutMs; true when it exited with 0.
bool RunBounded(const QString& program, const QStringList& args, int timeoutMs, QString* output) {
    // A program that cannot be started also ends in the timeout branch and gives false. After kill
    // the second wait lets the process end before QProcess is destroyed. The output is filled even
    // when the exit code is not 0, but not after a timeout.
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, args);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(timeoutMs);
        return false;
    }
    if (output != nullptr) {
        *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

bool DesktopHands::Xdotool(const QStringList& args, QString* output, int timeoutMs) {
    return RunBounded(QStringLiteral("xdotool"), args, timeoutMs, output);
}

bool DesktopHands::FindWindow(qint64 pid, int timeoutMs) {
    QString ids;
    // With --sync xdotool itself waits for a window, so timeoutMs is enforced by killing it. A
    // failed search leaves the earlier m_window as it was.
    if (!Xdotool({"search", "--sync", "--onlyvisible", "--pid", QString::number(pid)}, &ids,
                 timeoutMs)) {
        return false;
    }
    m_window = ids.split('\n').value(0).trimmed();
    return !m_window.isEmpty();
}

QStringList DesktopHands::OtherWindows(qint64 pid) {
    QString ids;
    // The result is ignored on purpose of the callers' loops: xdotool fails when nothing matches,
    // ids stays empty and the list is empty too.
    Xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)}, &ids);
    QStringList others = ids.split('\n', Qt::SkipEmptyParts);
    others.removeAll(m_window);
    return others;
}

bool DesktopHands::AnswerBox(qint64 pid, int timeoutMs) {
    QStringList boxes;
    // The lambda keeps the list it tested, so the box answered below is one that was just seen.
    if (!WaitUntil([&] { return !(boxes = OtherWindows(pid)).isEmpty(); }, timeoutMs)) {
        return false;
    }
    const QString box = boxes.first().trimmed();
    // Waits for this one id to go, not for an empty list, as another box may already be open
    // behind it.
    return Xdotool({"windowfocus", "--sync", box}) && Keys({"Return"}) &&
           WaitUntil([&] { return !OtherWindows(pid).contains(box); }, timeoutMs);
}

bool DesktopHands::AnswerOpenBoxes(qint64 pid, int timeoutMs) {
    // timeoutMs bounds each wait inside AnswerBox, not the whole loop. After eight answers the
    // final check decides, so a box that keeps returning gives false.
    for (int answered = 0; answered < kMaxOpenBoxes && !OtherWindows(pid).isEmpty(); ++answered) {
        if (!AnswerBox(pid, timeoutMs)) {
            return false;
        }
    }
    return OtherWindows(pid).isEmpty();
}

bool DesktopHands::Focus() {
    return !m_window.isEmpty() && Xdotool({"windowfocus", "--sync", m_window});
}

bool DesktopHands::FocusNewWindow(qint64 pid, const QStringList& known, int timeoutMs,
                                  QString* id) {
    QString found;
    // The caller must list known before the keys that open the window; a list taken later could
    // already hold it and the wait would run out. Known ids are skipped before their title is
    // asked for, which saves a process each.
    const bool came = WaitUntil(
        [&] {
            for (const QString& window : OtherWindows(pid)) {
                // Open menus are windows too, without a title of their own.
                QString title;
                if (!known.contains(window) && Xdotool({"getwindowname", window}, &title) &&
                    !title.isEmpty() && title != QLatin1String(kUntitled)) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    if (id != nullptr) {
        *id = found;
    }
    return came && FocusWindow(found);
}

bool DesktopHands::FocusWindow(const QString& id) {
    return Xdotool({"windowfocus", "--sync", id});
}

bool DesktopHands::Type(const QString& text) {
    // The "--" ends the options, so a text that starts with a dash is typed and not read as an
    // option.
    return Xdotool({"type", "--delay", QString::number(kTypeDelayMs), "--", text});
}

bool DesktopHands::Keys(const QStringList& keys) {
    return Xdotool(QStringList{"key", "--delay", QString::number(kTypeDelayMs), "--"} + keys);
}

bool DesktopHands::Click(int x, int y) {
    // Both steps go in one xdotool call, and x and y count from the window's top left corner, not
    // the screen's.
    return Xdotool(
        {"mousemove", "--window", m_window, QString::number(x), QString::number(y), "click", "1"});
}

QString DesktopHands::ShotFile(const QString& name) const {
    return QStringLiteral("%1/%2/%3.png").arg(SX_SCREENSHOT_DIR, m_suite, name);
}

QRect DesktopHands::WindowRect() {
    QString shell;
    if (m_window.isEmpty() || !Xdotool({"getwindowgeometry", "--shell", m_window}, &shell)) {
        return QRect();
    }
    int values[4] = {};
    const char* const names[] = {"X", "Y", "WIDTH", "HEIGHT"};
    // The output has one NAME=value per line, and multiline mode lets ^ and $ match at each:
    // "X=80", "Y=0", "WIDTH=1120" and "HEIGHT=800" give QRect(80, 0, 1120, 800). A name that is
    // not found leaves 0.
    for (int i = 0; i < 4; ++i) {
        const QRegularExpression line(QStringLiteral("^%1=(-?\\d+)$").arg(names[i]),
                                      QRegularExpression::MultilineOption);
        values[i] = line.match(shell).captured(1).toInt();
    }
    return QRect(values[0], values[1], values[2], values[3]);
}

bool DesktopHands::Resize(int width, int height) {
    return !m_window.isEmpty() && Xdotool({"windowsize", "--sync", m_window, QString::number(width),
                                           QString::number(height)});
}

bool DesktopHands::Shoot(const QString& name, int timeoutMs) {
    const QString file = ShotFile(name);
    QElapsedTimer clock;
    clock.start();
    QByteArray last;
    for (;;) {
        if (!RunBounded(QStringLiteral(SX_SCREEN_GRAB), {file}, 30000, nullptr)) {
            return false;
        }
        QFile grab(file);
        const QByteArray picture = grab.open(QIODevice::ReadOnly) ? grab.readAll() : QByteArray();
        // Grabs A, B, B end at the third. As last starts empty, an unreadable first grab ends the
        // loop at once with false. The time is checked only after a grab, so at least one is
        // always tried.
        if (picture == last || clock.elapsed() > timeoutMs) {
            return !picture.isEmpty();
        }
        last = picture;
        // The next grab a little later: the program's row timer ticks every 448 ms.
        QElapsedTimer pause;
        pause.start();
        WaitUntil([&pause] { return pause.elapsed() >= kSettleMs; }, kSettleMs * 2);
    }
}

}  // namespace sxtest
