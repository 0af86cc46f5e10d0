// The index service's real peers of the indexer: the search program's client
// against a real "SXRpcServer.GUI" service on its local socket (served in this
// process, inside the calls' wait), and the stop request against a real command
// socket served by a thread of the test.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonValue>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "QJsonRpcLocalServer.h"
#include "QJsonRpcService.h"
#include "TestEnvironment.h"
#include "client/LocalServiceNames.h"
#include "host/ServicePeers.h"
#include "service/QtServiceController.h"
#include "service/ServiceName.h"
#include "system/UniqueFd.h"

namespace {

// The search program's service as the index service sees it: records what it was
// asked and answers the merge calls with a set value.
class PeerGuiService : public QJsonRpcService {
    Q_OBJECT
    Q_CLASSINFO("serviceName", "SXRpcServer.GUI")
public:
    explicit PeerGuiService(bool mergeAnswer) : m_mergeAnswer(mergeAnswer) {}
    QStringList calls;

public Q_SLOTS:
    bool ShowMessageBox(int nLangId, const QStringList& qslArg) {
        calls << QString("ShowMessageBox %1 %2").arg(nLangId).arg(qslArg.join('|'));
        return true;
    }
    bool TryMergeIdx(const QString& qstrIndex) {
        calls << "TryMergeIdx " + qstrIndex;
        return m_mergeAnswer;
    }
    bool FinishMergeIdx(const QString& qstrIndex) {
        calls << "FinishMergeIdx " + qstrIndex;
        return m_mergeAnswer;
    }

private:
    bool m_mergeAnswer;
};

// How long the serving thread waits for the connection and for each byte: a
// caller that never comes fails the test instead of hanging it.
constexpr int kServeWaitMs = 30000;

// Accepts one connection on listener, reads one command line and answers "true".
// The line read (without its line end) is the future's value.
std::future<std::string> ServeOneCommand(int listener) {
    return std::async(std::launch::async, [listener]() {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, kServeWaitMs) != 1) {
            return std::string();
        }
        const CUniqueFd client(::accept(listener, nullptr, nullptr));
        const timeval readWait{kServeWaitMs / 1000, 0};
        ::setsockopt(client.Get(), SOL_SOCKET, SO_RCVTIMEO, &readWait, sizeof(readWait));
        std::string line;
        char byte = 0;
        while (client.Get() >= 0 && ::read(client.Get(), &byte, 1) == 1 && byte != '\n') {
            line += byte;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        (void)::write(client.Get(), "true", 4);
        return line;
    });
}

CUniqueFd ListenAt(const QString& path) {
    CUniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::strncpy(address.sun_path, native.constData(), sizeof(address.sun_path) - 1);
    QFile::remove(path);
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd.Get(), 1) != 0) {
        return CUniqueFd();
    }
    return fd;
}

}  // namespace

TEST(ServicePeersTest, SearchProgramClientReachesTheRunningProgram) {
    const IndexerPeers peers = MakeServicePeers();
    ASSERT_TRUE(peers.makeSearchProgramClient);
    for (const bool mergeAnswer : {true, false}) {
        SCOPED_TRACE(mergeAnswer);
        QJsonRpcLocalServer server;
        PeerGuiService service(mergeAnswer);
        ASSERT_TRUE(server.addService(&service));
        ASSERT_TRUE(server.listenUserOnly(GuiSocketPath()));
        const auto show = peers.makeSearchProgramClient();
        const auto merge = peers.makeSearchProgramClient();
        const auto finish = peers.makeSearchProgramClient();
        ASSERT_TRUE(show && merge && finish);
        ASSERT_TRUE(show->Connect() && merge->Connect() && finish->Connect());
        EXPECT_TRUE(show->ShowMessageBox(1473, {"/mnt/data"}));
        EXPECT_EQ(merge->TryMergeIdx("/dev/sdb1"), mergeAnswer);
        EXPECT_EQ(finish->FinishMergeIdx("/dev/sdb1"), mergeAnswer);
        EXPECT_EQ(service.calls,
                  (QStringList{"ShowMessageBox 1473 /mnt/data", "TryMergeIdx /dev/sdb1",
                               "FinishMergeIdx /dev/sdb1"}));
        ASSERT_TRUE(server.removeService(&service));
    }
}

// The disk guard calls from the indexer's status thread, a thread Qt did not start.
TEST(ServicePeersTest, SearchProgramClientWorksOnAThreadOutsideQt) {
    QJsonRpcLocalServer server;
    PeerGuiService service(false);
    ASSERT_TRUE(server.addService(&service));
    ASSERT_TRUE(server.listenUserOnly(GuiSocketPath()));
    const IndexerPeers peers = MakeServicePeers();
    std::future<bool> shown = std::async(std::launch::async, [&peers]() {
        const auto client = peers.makeSearchProgramClient();
        return client->Connect() && client->ShowMessageBox(1473, {"/"});
    });
    ASSERT_TRUE(sxtest::WaitUntil(
        [&]() { return shown.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(shown.get());
    EXPECT_EQ(service.calls, QStringList{"ShowMessageBox 1473 /"});
    ASSERT_TRUE(server.removeService(&service));
}

TEST(ServicePeersTest, NoSearchProgramMeansNoConnection) {
    const auto client = MakeServicePeers().makeSearchProgramClient();
    ASSERT_TRUE(client);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(client->Connect());
    EXPECT_LT(timer.elapsed(), 2000);
}

TEST(ServicePeersTest, StopServiceSendsTerminateToTheOwnService) {
    SX_RUN_IN_OWN_PROCESS();
    qputenv("SX_SERVICE_NAME", "sxpeerstest");
    const IndexerPeers peers = MakeServicePeers();
    ASSERT_TRUE(peers.stopService);
    EXPECT_FALSE(peers.stopService());  // nothing runs yet

    const CUniqueFd listener = ListenAt(QtServiceController::socketPath(IndexServiceName()));
    ASSERT_GE(listener.Get(), 0);
    std::future<std::string> command = ServeOneCommand(listener.Get());
    EXPECT_TRUE(peers.stopService());
    ASSERT_EQ(command.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(command.get(), "terminate");
}

#include "ServicePeersTest.moc"
