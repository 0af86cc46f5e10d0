// The remote-search server's bounds, seen by a raw peer over loopback with a back
// end whose searches run until stopped: a cancel stops the index searches within
// 300 ms, another peer cannot stop a peer's search, Online and search calls are
// capped per peer, a search ends at its time limit, oversized requests fail.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <memory>

#include "FakeBackEnd.h"
#include "RawPeer.h"
#include "RemoteSearch.pb.h"
#include "TestEnvironment.h"
#include "front/Hash64.h"
#include "grpc/SxGrpcService.h"

namespace {

using sxtest::FakeBackEnd;
using sxtest::HexOf;
using sxtest::RunRawPeer;

// Watches the server's limits from both sides. A Python peer in its own process makes the calls
// and reports statuses and times as JSON, while FakeBackEnd shows what happened behind the
// service: when searches were cancelled and how many drives still run. Each test calls StartServer
// itself, because one has to set an environment variable first and another may skip before a
// server is needed.
const QString kSearchPath = "/RemoteSearch.SearchEngine/Search";

// The pattern is not a number, so the fake drives deliver hits until something cancels them; only
// the server's limits or the peer can end such a search.
std::string SearchRequest(qint64 searchId) {
    RemoteSearch::SearchRequest request;
    request.set_search_id(searchId);
    request.set_library_id(FakeBackEnd::kLibrary);
    request.set_library_passwd_hash(Hash64(FakeBackEnd::kPassword));
    request.set_search_pattern("x");
    return request.SerializeAsString();
}

class RemoteServerLimitsTest : public ::testing::Test {
protected:
    void StartServer() {
        m_service = std::make_unique<CSxGrpcService>(&m_backEnd);
        m_service->Start("0.0.0.0", "0");
        ASSERT_TRUE(m_service->IsRunning());
    }
    void TearDown() override {
        // A test that skips before StartServer leaves no service to stop.
        if (m_service) {
            m_service->Stop();
        }
    }
    int Port() const { return m_service->BoundPort(); }

    FakeBackEnd m_backEnd;
    std::unique_ptr<CSxGrpcService> m_service;
};

TEST_F(RemoteServerLimitsTest, ACancelledStreamStopsTheIndexSearchesWithin300Ms) {
    StartServer();
    const QJsonObject out =
        RunRawPeer({"stream", sxtest::Target4(Port()), kSearchPath, HexOf(SearchRequest(7)), "3"});
    EXPECT_EQ(out["status"].toString(), "CANCELLED");
    // The peer and the back end both note monotonic seconds, so times from the two processes can
    // be subtracted. The 0.3 s bound applies to those recorded times; how long WaitUntil takes to
    // notice does not count.
    const double cancelledAt = out["cancelled_at"].toDouble();
    ASSERT_TRUE(sxtest::WaitUntil([this] { return !m_backEnd.CancelTimes().empty(); }, 10000));
    EXPECT_LT(m_backEnd.CancelTimes().front() - cancelledAt, 0.3);
    EXPECT_TRUE(sxtest::WaitUntil([this] { return m_backEnd.RunningDrives() == 0; }, 10000));
}

TEST_F(RemoteServerLimitsTest, AnotherPeersCancelOrRepeatedIdLeavesTheFirstStreamRunning) {
    if (!sxtest::HasIpv6Loopback()) {
        GTEST_SKIP() << "no IPv6 loopback address for a second peer address";
    }
    StartServer();
    RemoteSearch::SearchCancelRequest cancel;
    cancel.set_search_id(7);
    const QJsonObject out =
        RunRawPeer({"twopeers", sxtest::Target4(Port()), sxtest::Target6(Port()),
                    HexOf(SearchRequest(7)), HexOf(cancel.SerializeAsString())});
    EXPECT_EQ(out["cancel"].toString(), "OK");
    // 0x18 is the key of field 3 and 02 its value: two index searches started, one for each fake
    // drive. The second peer thus got a search of its own under id 7 while the first one's stream
    // stayed active.
    EXPECT_EQ(out["second_first"].toString(), "1802") << "the other peer's search started";
    EXPECT_EQ(out["first_received"].toInt(), 3);
    EXPECT_TRUE(out["first_active"].toBool());
}

TEST_F(RemoteServerLimitsTest, FiftyOnlineCallsHoldAtMostFour) {
    StartServer();
    const QJsonObject out = RunRawPeer({"online", sxtest::Target4(Port()), "50"});
    // 4 and 46 add up to the 50 calls, so none ended in some third way.
    EXPECT_EQ(out["open"].toInt(), 4);
    EXPECT_EQ(out["refused"].toInt(), 46);
}

TEST_F(RemoteServerLimitsTest, TwentyParallelSearchesEndWithinTheTimeLimit) {
    // The time limit comes down from 60 s through its seam; the cap is what counts.
    qputenv("SX_REMOTE_SEARCH_LIMIT_MS", "5000");
    StartServer();
    // Cleared as soon as the server is up, so that tests running later in this process start with
    // the normal limit.
    qunsetenv("SX_REMOTE_SEARCH_LIMIT_MS");
    const QJsonObject out =
        RunRawPeer({"parallel", sxtest::Target4(Port()), "20", HexOf(SearchRequest(0))});
    int deadline = 0;
    int exhausted = 0;
    for (const QJsonValue& value : out["results"].toArray()) {
        const QJsonObject result = value.toObject();
        EXPECT_LT(result["elapsed"].toDouble(), 60.0);
        // Each comparison adds 1 or 0. The totals of 4 and 16 make up all twenty calls, so any
        // other status shows up as a wrong count.
        deadline += result["status"].toString() == "DEADLINE_EXCEEDED";
        exhausted += result["status"].toString() == "RESOURCE_EXHAUSTED";
    }
    EXPECT_EQ(deadline, 4) << "four run per peer until the limit";
    EXPECT_EQ(exhausted, 16);
    EXPECT_TRUE(sxtest::WaitUntil([this] { return m_backEnd.RunningDrives() == 0; }, 10000));
}

TEST_F(RemoteServerLimitsTest, OversizedRequestsFail) {
    StartServer();
    RemoteSearch::RegisteRequest huge;
    // 2 MiB of password becomes over 4 million hex digits, too long for a command line, so HexFile
    // hands it over in a file.
    huge.set_library_passwd(std::string(2 * 1024 * 1024, 'A'));
    const QJsonObject big =
        RunRawPeer({"unary", sxtest::Target4(Port()), "/RemoteSearch.SearchEngine/Registe",
                    sxtest::HexFile(huge.SerializeAsString())});
    EXPECT_EQ(big["status"].toString(), "RESOURCE_EXHAUSTED");

    RemoteSearch::SearchRequest longPattern;
    // Starting from a request with the right library and hash leaves the pattern as the only
    // reason for a refusal.
    longPattern.ParseFromString(SearchRequest(1));
    longPattern.set_search_pattern(std::string(1025, 'a'));
    const QJsonObject out = RunRawPeer(
        {"stream", sxtest::Target4(Port()), kSearchPath, HexOf(longPattern.SerializeAsString())});
    // This request is small enough to be read and is turned down for its content, hence a
    // different status from the oversized message above.
    EXPECT_EQ(out["status"].toString(), "INVALID_ARGUMENT");
    EXPECT_TRUE(m_backEnd.CancelTimes().empty()) << "no search was started";
}

}  // namespace
