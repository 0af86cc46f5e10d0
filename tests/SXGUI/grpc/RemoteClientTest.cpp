// Our remote-search client against our server on loopback (over a back end whose
// searches deliver counted or endless hits): registration, rows carrying the
// remote library id, one GetInfo per file id, a search replaced by one of the
// same id, evicted search clients, refusal 10, a server stopped mid-stream (8) and an unreachable
// address (8 within 6 s, lookups then refused at once).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <memory>

#include "FakeBackEnd.h"
#include "RemoteSearchRecorder.h"
#include "TestEnvironment.h"
#include "front/Hash64.h"
#include "grpc/SearchClientCache.h"
#include "grpc/SxGrpcService.h"
#include "grpc/gRpcRemoteSearch.h"
#include "grpc/gRpcSearchClient.h"
#include "library/LibraryFile.h"

namespace {

using sxtest::FakeBackEnd;
using sxtest::RemoteSearchRecorder;

// Runs the real client and the real service in one process, with FakeBackEnd supplying hits and
// RemoteSearchRecorder noting what the client reports. The fixture starts a service and points a
// client at its port. Search returns before the results are in, so the tests wait on the
// recorder's events before they compare anything. The back end's counters then show what reached
// the server, such as lookups made and drives still running.
const quint64 kHash = Hash64(FakeBackEnd::kPassword);

class RemoteClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_service = std::make_unique<CSxGrpcService>(&m_backEnd);
        // Port 0 lets the system choose a free port, which BoundPort then gives to the client; a
        // fixed one could clash with another run.
        m_service->Start("0.0.0.0", "0");
        ASSERT_TRUE(m_service->IsRunning());
        m_client = std::make_unique<CgRpcRemoteSearch>(
            QString("127.0.0.1:%1").arg(m_service->BoundPort()));
    }
    void TearDown() override {
        // The client goes first, while the server it is connected to still answers.
        m_client.reset();
        m_service.reset();
    }
    void Search(RemoteSearchRecorder& callback, const QString& pattern, quint64 hash = kHash) {
        m_client->Search(FakeBackEnd::kLibrary, pattern, "", "", 1, false, hash, &callback);
    }

    // Declared before the service, and so destroyed after it, because the service holds its
    // address.
    FakeBackEnd m_backEnd;
    std::unique_ptr<CSxGrpcService> m_service;
    std::unique_ptr<CgRpcRemoteSearch> m_client;
};

TEST_F(RemoteClientTest, RegistrationTakesTheProtectedPassword) {
    QString name;
    EXPECT_TRUE(m_client->Registe(FakeBackEnd::kLibrary, ProtectLibraryPassword("pw"), name));
    EXPECT_EQ(name, "Fake");
    QString untouched = "x";
    // A refused registration must leave the caller's name as it was, so the string starts with a
    // value that would show a write.
    EXPECT_FALSE(m_client->Registe(FakeBackEnd::kLibrary, ProtectLibraryPassword("no"), untouched));
    EXPECT_EQ(untouched, "x");
}

TEST_F(RemoteClientTest, RowsCarryTheRemoteLibraryIdAndLookupsAskOncePerId) {
    RemoteSearchRecorder callback(5);
    Search(callback, "2");
    ASSERT_TRUE(sxtest::WaitUntil([&] { return callback.Has("finished"); }, 30000));
    const QStringList events = callback.Events();
    // Two drives with two hits each make four row events, one hit to a batch. The recorder puts
    // the row's library id after the @, so all four must contain @1.
    EXPECT_EQ(events.filter("rows:").size(), 4);
    EXPECT_EQ(events.filter("@1").size(), 4) << events.join(' ').toStdString();
    EXPECT_EQ(events.mid(events.size() - 3), (QStringList{"count:0", "count:0", "finished"}))
        << "the server's end, then the client's own";
    // A search that ends well reports no code; a refused one adds done:10 after finished.
    EXPECT_FALSE(events.join(' ').contains("done:"));

    QString path;
    qint64 size = -1;
    EXPECT_TRUE(m_client->GetFilePath(1000, path, true));
    EXPECT_EQ(path, "/fake/1000.txt");
    EXPECT_TRUE(m_client->GetFileSize(1000, size));
    qint64 time = 0;
    EXPECT_TRUE(m_client->GetModifyTime(1000, time));
    // 3000000000 is above 2147483647, the largest signed 32-bit value; read as signed it would
    // come out as -1294967296.
    EXPECT_EQ(time, FakeBackEnd::kModifyTime) << "32 wire bits read as unsigned";
    EXPECT_TRUE(m_client->GetFilePath(1000, path, true));
    // Two path lookups, one for size and one for time have asked about id 1000 by now, yet the
    // server was asked once: the client answers the rest from its first reply.
    EXPECT_EQ(m_backEnd.InfoLookups(1000), 1);
    QString text;
    EXPECT_TRUE(m_client->GetFileText(1001, text));
    EXPECT_EQ(text, "text of 1001");
    EXPECT_FALSE(m_client->GetFilePath(77, path, true)) << "never handed out";
    EXPECT_FALSE(m_client->GetFilePath(77, path, true));
    EXPECT_EQ(m_backEnd.InfoLookups(77), 0) << "the server did not look it up";
}

TEST_F(RemoteClientTest, ASearchOfTheSameIdReplacesTheRunningOne) {
    RemoteSearchRecorder first(9);
    Search(first, "endless");
    // Two events prove that the first search is streaming, so the next call replaces a running
    // search and not one still connecting.
    ASSERT_TRUE(sxtest::WaitUntil([&] { return first.Events().size() >= 2; }, 30000));
    RemoteSearchRecorder second(9);
    Search(second, "1");
    // Counted after the second Search has returned, so anything later can only be a batch that was
    // already being delivered.
    const int firstSeen = first.Events().size();
    ASSERT_TRUE(sxtest::WaitUntil([&] { return second.Has("finished"); }, 30000));
    // The endless drives never stop by themselves; a count of 0 shows that replacing the search
    // also cancelled it on the server.
    EXPECT_TRUE(sxtest::WaitUntil([this] { return m_backEnd.RunningDrives() == 0; }, 10000));
    EXPECT_LE(first.Events().size(), firstSeen + 1) << "at most a batch already under way";
    EXPECT_FALSE(first.Has("finished"));
}

TEST_F(RemoteClientTest, EvictedSearchClientsAreCancelledAndDeletedOnceFinished) {
    std::vector<std::unique_ptr<RemoteSearchRecorder>> callbacks;  // outlive the cache
    CSearchClientCache cache;
    const auto channel =
        grpc::CreateChannel(QString("127.0.0.1:%1").arg(m_service->BoundPort()).toStdString(),
                            grpc::InsecureChannelCredentials());
    // The loop runs to kMaxClients inclusive, one client more than the cache holds, so the last
    // Insert pushes out id 0.
    for (int id = 0; id <= CSearchClientCache::kMaxClients; ++id) {
        callbacks.push_back(std::make_unique<RemoteSearchRecorder>(id));
        auto client = std::make_unique<CgRpcSearchClient>(channel);
        client->Search("endless", FakeBackEnd::kLibrary, "", "", 1, false, kHash,
                       callbacks.back().get());
        cache.Insert(id, std::move(client));
        // Waiting for a first event makes sure client 0 is in mid-stream when it is evicted.
        if (id == 0) {
            ASSERT_TRUE(
                sxtest::WaitUntil([&] { return !callbacks[0]->Events().isEmpty(); }, 30000));
        }
    }
    // The oldest, still streaming, left the cache: cancelled, then deleted once
    // its thread had ended, without a word to its callback.
    const int seen = callbacks[0]->Events().size();
    EXPECT_TRUE(sxtest::WaitUntil([&] { return cache.RetiredCount() == 0; }, 30000));
    EXPECT_LE(callbacks[0]->Events().size(), seen + 1);
    EXPECT_FALSE(callbacks[0]->Has("finished"));
}

TEST_F(RemoteClientTest, ARefusedSearchEndsWithTen) {
    RemoteSearchRecorder callback(3);
    Search(callback, "1", kHash + 1);
    ASSERT_TRUE(sxtest::WaitUntil([&] { return callback.Has("done:10"); }, 30000));
    // The whole list is compared, so a single row or start report before the refusal would fail
    // the test.
    EXPECT_EQ(callback.Events(), (QStringList{"count:0", "finished", "done:10"}));
}

TEST_F(RemoteClientTest, AServerStoppedMidStreamEndsWithEight) {
    RemoteSearchRecorder callback(4);
    Search(callback, "endless");
    ASSERT_TRUE(sxtest::WaitUntil([&] { return callback.Events().size() >= 2; }, 30000));
    QElapsedTimer stopping;
    stopping.start();
    // The client is left running, so its code 8 has to come from the stream breaking off and not
    // from its own shutdown.
    m_service->Stop();
    EXPECT_LT(stopping.elapsed(), 4000) << "open calls get 3 s";
    ASSERT_TRUE(sxtest::WaitUntil([&] { return callback.Has("done:8"); }, 30000));
    EXPECT_TRUE(callback.Has("finished"));
}

TEST_F(RemoteClientTest, AnUnreachableAddressEndsWithEightWithinSixSeconds) {
    // Listening on port 0 and closing again yields a port number that was free a moment ago, so a
    // connection to it should be refused.
    QTcpServer probe;  // a port nobody listens on once the probe is closed
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    CgRpcRemoteSearch unreachable(QString("127.0.0.1:%1").arg(port));
    RemoteSearchRecorder callback(6);
    QElapsedTimer timer;
    timer.start();
    unreachable.Search(1, "x", "", "", 1, false, kHash, &callback);
    EXPECT_LT(timer.elapsed(), 1000) << "Search returns at once";
    ASSERT_TRUE(sxtest::WaitUntil([&] { return callback.Has("done:8"); }, 6000));
    EXPECT_LT(timer.elapsed(), 6000);

    QString path;
    EXPECT_FALSE(unreachable.GetFilePath(1, path, true));
    timer.restart();
    // A different id is used, so the quick answer cannot come from something remembered about id
    // 1; it must come from the failed connection.
    EXPECT_FALSE(unreachable.GetFilePath(2, path, true));
    EXPECT_LT(timer.elapsed(), 500) << "after a failed connect lookups answer at once";
}

}  // namespace
