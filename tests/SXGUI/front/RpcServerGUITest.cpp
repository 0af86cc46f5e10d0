// The search program's local JSON-RPC service driven by the real client
// (CRpcClientSxGui) over its socket, as a second start of the program and the
// index service reach it: each method reaches the window or the search manager's
// merge hand-shake, ShowMessageBox is answered while its box is still open, a
// stale socket file is replaced while a live server keeps its name, and a peer of
// another user is refused.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "ForkedChild.h"
#include "FrontDoubles.h"
#include "QJsonRpcLocalServer.h"
#include "TestEnvironment.h"
#include "client/LocalServiceNames.h"
#include "client/RpcClientSxGui.h"
#include "front/GuiRpcWindow.h"
#include "front/RpcServerGUI.h"

namespace {

using sxtest::WaitUntil;

using RecordingWindow = sxtest::RecordingRpcWindow;

// Runs body with a connected client on a thread of its own, as another program
// would, while the test's thread serves the service.
class ClientThread {
public:
    explicit ClientThread(std::function<void(CRpcClientSxGui&)> body) {
        m_thread.reset(QThread::create([this, body] {
            CRpcClientSxGui client;
            m_connected = client.Connect();
            if (m_connected) {
                body(client);
            }
            m_done = true;
        }));
        m_thread->start();
    }
    ~ClientThread() { m_thread->wait(); }

    bool Finish() {
        return WaitUntil([this] { return m_done.load(); });
    }
    bool Connected() const { return m_connected; }

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_done{false};
};

class RpcServerGUITest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(GuiSocketPath()); }

    RecordingWindow m_window;
    QStringList m_merges;
    CRpcServerGUI::MergeHandshake Handshake(bool tryAnswer) {
        return {[this, tryAnswer](const QString& index) {
                    m_merges << "try " + index;
                    return tryAnswer;
                },
                [this](const QString& index) {
                    m_merges << "finish " + index;
                    return true;
                }};
    }
};

TEST_F(RpcServerGUITest, EveryMethodReachesTheWindowOrTheSearchManager) {
    CRpcServerGUI service(&m_window, Handshake(false));
    ASSERT_TRUE(service.Start());
    QStringList results;
    ClientThread client([&results](CRpcClientSxGui& gui) {
        results << QString::number(gui.SetDir("/home/u/docs"));
        results << QString::number(gui.Search("report", "/home/u", "*.txt", "txt;md", -1));
        results << QString::number(gui.ShowSerlix());
        results << QString::number(gui.TryMergeIdx("/dev/sda1"));
        results << QString::number(gui.FinishMergeIdx("/dev/sda1"));
    });
    ASSERT_TRUE(client.Finish());
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(results, QStringList({"1", "1", "1", "0", "1"}));
    EXPECT_EQ(m_window.Calls(), QStringList({"folder /home/u/docs",
                                             "search report|/home/u|*.txt|txt;md|-1", "show"}));
    EXPECT_EQ(m_merges, QStringList({"try /dev/sda1", "finish /dev/sda1"}));
}

TEST_F(RpcServerGUITest, WithoutAMergeHandshakeNothingIsHeld) {
    CRpcServerGUI service(&m_window, {});
    ASSERT_TRUE(service.Start());
    bool tried = false;
    bool finished = false;
    ClientThread client([&](CRpcClientSxGui& gui) {
        tried = gui.TryMergeIdx("no such index");
        finished = gui.FinishMergeIdx("no such index");
    });
    ASSERT_TRUE(client.Finish());
    EXPECT_TRUE(tried);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(m_window.Calls().isEmpty());
}

TEST_F(RpcServerGUITest, AMessageBoxIsAnsweredAtOnceAndServesOthersWhileOpen) {
    CRpcServerGUI service(&m_window, {});
    ASSERT_TRUE(service.Start());
    std::atomic<bool> answered{false};
    std::atomic<bool> openAtAnswer{false};
    std::atomic<bool> shownWhileOpen{false};
    ClientThread client([&](CRpcClientSxGui& gui) {
        answered = gui.ShowMessageBox(1013, {});
        // The box is shown from the event loop after the answer went out.
        openAtAnswer = WaitUntil([&] { return m_window.m_boxOpen.load(); }, 20000);
        CRpcClientSxGui second;
        shownWhileOpen = second.Connect() && second.ShowSerlix() && m_window.m_boxOpen;
        m_window.m_release = true;
    });
    ASSERT_TRUE(client.Finish());
    EXPECT_TRUE(answered);
    EXPECT_TRUE(openAtAnswer);
    EXPECT_TRUE(shownWhileOpen);
    EXPECT_TRUE(WaitUntil([&] { return !m_window.m_boxOpen; }));
    EXPECT_EQ(m_window.Calls(), QStringList({"box 1013 []", "show"}));
}

// A socket file nobody answers on: what a crashed program leaves.
void LeaveStaleSocket(const QString& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof(address.sun_path));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
}

TEST_F(RpcServerGUITest, AStaleSocketIsReplacedAndALiveServerKeepsItsName) {
    ASSERT_NO_FATAL_FAILURE(LeaveStaleSocket(GuiSocketPath()));
    {
        CRpcServerGUI service(&m_window, {});
        ASSERT_TRUE(service.Start());
        struct stat info {};
        ASSERT_EQ(stat(QFile::encodeName(GuiSocketPath()).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 077, 0u) << "the socket is for our user only";
        EXPECT_EQ(QFileInfo(QFileInfo(GuiSocketPath()).path()).permissions() & 0x0077, 0);
        bool shown = false;
        ClientThread client([&shown](CRpcClientSxGui& gui) { shown = gui.ShowSerlix(); });
        ASSERT_TRUE(client.Finish());
        EXPECT_TRUE(shown);

        // A second program finds this one serving and leaves its socket alone.
        RecordingWindow other;
        CRpcServerGUI second(&other, {});
        EXPECT_FALSE(second.Start());
        ClientThread again([&shown](CRpcClientSxGui& gui) { shown = gui.ShowSerlix(); });
        ASSERT_TRUE(again.Finish());
        EXPECT_TRUE(shown);
        EXPECT_TRUE(other.Calls().isEmpty());
    }
    // A file that is no socket is not ours to remove.
    ASSERT_TRUE(sxtest::WriteFile(GuiSocketPath(), "keep"));
    CRpcServerGUI service(&m_window, {});
    EXPECT_FALSE(service.Start());
    EXPECT_EQ(sxtest::ReadFile(GuiSocketPath()), QByteArray("keep"));
}

TEST_F(RpcServerGUITest, APeerOfAnotherUserIsRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to run a peer as another user";
    }
    CRpcServerGUI service(&m_window, {});
    ASSERT_TRUE(service.Start());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(GuiSocketPath()).constData(),
             sizeof(address.sun_path));
    // Exits 0 when it could not connect or the server closed on it unanswered.
    sxtest::CForkedChild child([&address] {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            return 2;
        }
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            return 0;
        }
        const char request[] =
            "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"SXRpcServer.GUI.ShowSerlix\",\"params\":[]"
            "}";
        (void)write(fd, request, sizeof(request) - 1);
        char byte = 0;
        return read(fd, &byte, 1) == 0 ? 0 : 3;
    });
    ASSERT_GT(child.Pid(), 0);
    ASSERT_TRUE(WaitUntil([&] { return child.HasEnded(); }));
    EXPECT_EQ(child.ExitCode(), 0);
    EXPECT_TRUE(m_window.Calls().isEmpty());
}

}  // namespace
