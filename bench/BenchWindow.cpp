// The main window of the window benchmarks; see the header.
#include "BenchWindow.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTcpServer>
#include <QTimer>
#include <cstdio>

#include "front/SearchMgr.h"
#include "window/SXGUI.h"

namespace {

// Runs the real main window inside a benchmark, cut off from the user's settings and services, and
// measures the process's memory. The calls depend on order: IsolateBenchWindow sets the
// environment before the application exists, UseBuiltLanguagesAndPort needs the application's
// folder, and LoadBenchWindow then starts the window, which picks all this up. AnswerBenchBoxes
// keeps a modal box from stalling a run nobody watches.
constexpr int kLoadMs = 600000;

// A "Vm…:" line of /proc/self/status in MB; -1 when missing.
double StatusMb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            // The kernel gives kB: "VmRSS:   204800 kB" is cut to "204800 kB", and its first word
            // divided by 1024 gives 200.
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return -1;
}

}  // namespace

QString BenchWindowFolder(const QString& dataRoot, const char* name) {
    return dataRoot + QStringLiteral("/bench-%1-%2").arg(QLatin1String(name)).arg(getpid());
}

bool IsolateBenchWindow(const QString& dataRoot, const char* name, bool display,
                        void (*fail)(const QString&)) {
    const QString own = BenchWindowFolder(dataRoot, name);
    // Name and process ID together, such as "gui4321", keep two benchmarks running at once from
    // sharing a lock, socket or status block.
    const QByteArray tag = QByteArray(name) + QByteArray::number(getpid());
    for (const char* folder : {"config", "run"}) {
        if (!QDir().mkpath(own + "/" + folder)) {
            fail(QStringLiteral("cannot make %1/%2").arg(own, folder));
            return false;
        }
    }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(own + "/config"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(own + "/run"));
    qputenv("SX_SERVICE_NAME", "serlix-bench-" + tag);
    // Nothing is created at this path; its absence is what keeps a service from being started.
    qputenv("SX_SERVICE_PROGRAM", QFile::encodeName(own + "/no-service"));
    qputenv("SX_INDEX_STAT_NAME", "SX_SMT_INDEX.bench-" + tag);
    qputenv("SX_SETTINGS_LOCK_KEY", "SX_SETLOCK.bench-" + tag);
    qputenv("SX_RPC_GUI_SOCKET", "SXRpcServer.GUI.bench-" + tag);
    if (!display) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    return true;
}

void UseBuiltLanguagesAndPort() {
    if (qEnvironmentVariableIsEmpty("SX_LANGUAGE_DIR")) {
        qputenv("SX_LANGUAGE_DIR",
                QFile::encodeName(QCoreApplication::applicationDirPath() + "/../bin/Language"));
    }
    QTcpServer probe;
    // Port 0 lets the system choose a free port. The probe closes when the function returns,
    // leaving the port for the window's own server.
    probe.listen(QHostAddress::LocalHost, 0);
    qputenv("SX_RPC_HTTP_PORT", QByteArray::number(probe.serverPort()));
}

void AnswerBenchBoxes(QTimer& timer) {
    timer.setInterval(50);
    // A modal box runs an event loop of its own, so the timer still fires while the code that
    // opened the box is blocked.
    QObject::connect(&timer, &QTimer::timeout, [] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr) {
            return;
        }
        auto* message = qobject_cast<QMessageBox*>(box);
        std::fprintf(stderr, "serlix-bench: answered a box: %s\n",
                     (message ? message->text() : box->windowTitle()).toUtf8().constData());
        if (message != nullptr && message->button(QMessageBox::No) != nullptr) {
            // A click ends the box as a user's would, so its caller gets the answer No and not
            // just a closed window.
            message->button(QMessageBox::No)->click();
            return;
        }
        box->close();
    });
    timer.start();
}

double ResidentMb() {
    return StatusMb("VmRSS:");
}

double PeakResidentMb() {
    return StatusMb("VmHWM:");
}

bool ResetPeakResident() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 to clear_refs is Linux's request to reset VmHWM to the current VmRSS.
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

bool LoadBenchWindow(CSXGUI& window, void (*fail)(const QString&)) {
    window.Init();
    window.show();
    window.StartRpcService();
    window.StartLoading();
    QElapsedTimer clock;
    clock.start();
    while (!window.IsIndexLoaded() && clock.elapsed() < kLoadMs) {
        // Waiting here blocks the main thread, so events must be handled for the window to paint
        // and for timers such as AnswerBenchBoxes' to fire.
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    if (!window.IsIndexLoaded()) {
        fail(QStringLiteral("index loading did not end"));
        return false;
    }
    // Loading can end with no index at all; that is a failure, since the benchmark would then
    // measure an empty window.
    if (CSearchMgr::Instance()->DriveIndexes().IsEmpty()) {
        fail(QStringLiteral("no index database loaded"));
        return false;
    }
    return true;
}
