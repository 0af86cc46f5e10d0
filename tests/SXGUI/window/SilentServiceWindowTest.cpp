// The main window never blocks on the index service: against a fake service that
// accepts every connection on its command socket and on its JSON-RPC socket and
// never answers, the window's user-interface thread keeps a 16 ms heartbeat with
// no stall above 250 ms (a gap less the time the machine kept the thread from a
// processor: Heartbeat.h) while it starts (its local JSON-RPC service, the search
// manager's loading to its end) and while the index status bar polls. The
// service's waits are shortened through their environment seams so that loading
// ends inside the test, and the service's program is this test program, so the
// process check finds it running; the window's own construction is timed apart (it is not
// a wait on the service).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "ChildProcess.h"
#include "Heartbeat.h"
#include "ModalDriver.h"
#include "TestEnvironment.h"
#include "WindowTestSetup.h"
#include "client/LocalServiceNames.h"
#include "service/QtServiceController.h"
#include "service/ServiceName.h"
#include "service/ServiceUnitFile.h"
#include "store/IndexStat.h"
#include "window/SXGUI.h"

namespace {

// Below the shortest service wait of the seams (300 ms), so any wait on the silent
// service fails the test, and above what a busy machine adds to a paint.
constexpr int kStallLimitMs = 250;
constexpr int kPollingMs = 2000;

// Seams: short service waits (each wait on the silence ends in time), fast polls.
const char* const kSeams[][2] = {
    {"SX_SERVICE_COMMAND_WAIT_MS", "300"},  {"SX_RPC_INDEXER_WAIT_MS", "300"},
    {"SX_GUI_LOAD_POLL_MS", "50"},          {"SX_GUI_SERVICE_WAIT_MS", "500"},
    {"SX_GUI_INDEX_CREATE_WAIT_MS", "500"}, {"SX_INDEX_STAT_POLL_MS", "50"},
};

// Accepts on a socket path and keeps every connection open without a word.
class SilentServer {
public:
    explicit SilentServer(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        m_bListening = m_server.listen(path);
        QObject::connect(&m_server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* peer = m_server.nextPendingConnection()) {
                m_peers.push_back(peer);
            }
        });
    }
    bool Listening() const { return m_bListening; }
    int Accepted() const { return int(m_peers.size()); }

private:
    QLocalServer m_server;
    std::vector<QLocalSocket*> m_peers;  // owned by the server
    bool m_bListening = false;
};

// A status block too short to map: the status bar must ask the silent service.
void MakeBlockUnshareable() {
    const QByteArray name = CIndexStat::BlockName(IndexStatKindIndex);
    shm_unlink(name.constData());
    const int fd = shm_open(name.constData(), O_CREAT | O_EXCL | O_RDWR, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 8), 0);
    ::close(fd);
}

TEST(SilentServiceWindowTest, StartUpAndStatusPollsNeverStallTheWindow) {
    SX_RUN_IN_OWN_PROCESS();
    for (const auto& seam : kSeams) {
        qputenv(seam[0], seam[1]);
    }
    qputenv("SX_SERVICE_NAME", QByteArray("sxservice-silent") + QByteArray::number(getpid()));
    // The process check looks for the program's name: this test program runs.
    qputenv("SX_SERVICE_PROGRAM", QCoreApplication::applicationFilePath().toUtf8());
    ASSERT_TRUE(sxtest::UseTestLanguagePack());
    MakeBlockUnshareable();
    // Installed (a unit file) and running (its command socket accepts).
    ASSERT_TRUE(WriteUnitFile(IndexServiceName(), "/bin/true"));
    SilentServer command(QtServiceController::socketPath(IndexServiceName()));
    SilentServer indexer(IndexerSocketPath());
    ASSERT_TRUE(command.Listening());
    ASSERT_TRUE(indexer.Listening());
    sxtest::ModalDriver driver;  // answers any box the loading asks for

    QElapsedTimer build;
    build.start();
    CSXGUI window(false);
    window.Init();
    window.show();
    // The first paint belongs to the construction too.
    QElapsedTimer firstPaint;
    firstPaint.start();
    sxtest::WaitUntil([&firstPaint] { return firstPaint.elapsed() > 200; }, 1000);
    const qint64 buildMs = build.elapsed();

    sxtest::Heartbeat heartbeat;
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, &window, [&window] {
        window.StartRpcService();
        window.StartLoading();
    });
    ASSERT_TRUE(sxtest::WaitUntil([&window] { return window.IsIndexLoaded(); }));
    const qint64 loadedMs = clock.elapsed();
    sxtest::WaitUntil([&clock, loadedMs] { return clock.elapsed() > loadedMs + kPollingMs; },
                      kPollingMs * 2);
    std::printf(
        "window built in %lld ms; loaded after %lld ms; longest heartbeat gap %lld ms, "
        "stall %lld ms; %d and %d silent connections\n",
        static_cast<long long>(buildMs), static_cast<long long>(loadedMs),
        static_cast<long long>(heartbeat.LongestGapMs()),
        static_cast<long long>(heartbeat.LongestStallMs()), command.Accepted(), indexer.Accepted());
    EXPECT_LE(heartbeat.LongestStallMs(), kStallLimitMs);
    // The silence was met: the loading asked the service, the bar polled it.
    EXPECT_GT(command.Accepted(), 0);
    EXPECT_GT(indexer.Accepted(), 0);
    shm_unlink(CIndexStat::BlockName(IndexStatKindIndex).constData());
}

}  // namespace
