// The index service's real peers of the indexer: the search program's client
// against a real "SXRpcServer.GUI" service on its local socket (served in this
// process, inside the calls' wait), and the stop request against a service of the
// framework running its loop in this process.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonValue>
#include <future>
#include <thread>

#include "QJsonRpcLocalServer.h"
#include "QJsonRpcService.h"
#include "TestEnvironment.h"
#include "client/LocalServiceNames.h"
#include "framework/QtService.h"
#include "host/ServicePeers.h"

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

// A foreground service whose start hook asks for the stop through the peers, from
// a thread that the main thread waits for, as the status thread asks while the
// stop hook joins it.
class StopAskingService : public QtService<QCoreApplication> {
public:
    explicit StopAskingService(char** argv) : QtService<QCoreApplication>(2, argv, "sxpeerstest") {}
    int stops = 0;

protected:
    void start() override {
        const IndexerPeers peers = MakeServicePeers();
        std::thread asking([&peers] { peers.stopService(); });
        asking.join();
    }
    void stop() override { ++stops; }
    void createApplication(int&, char**) override {}
    int executeApplication() override { return QCoreApplication::exec(); }
};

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

TEST(ServicePeersTest, StopServiceStopsTheRunningServiceWithoutWaitingForIt) {
    MakeServicePeers().stopService();  // no service runs: nothing happens
    char program[] = "sxservice";
    char option[] = "-exec_debug";
    char* argv[] = {program, option, nullptr};
    StopAskingService service(argv);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(service.exec(), 0);
    EXPECT_EQ(service.stops, 1);
    // Far below the command socket's wait, which a stop over it would have taken.
    EXPECT_LT(timer.elapsed(), 5000);
}

#include "ServicePeersTest.moc"
