// Usage reporting end to end against a real local HTTP server standing for both
// the probe address and the collection endpoint: events become Measurement
// Protocol messages; nothing is probed or sent while an installation value is
// missing; an unreachable probe drops every event; a recent probe is reused;
// waitForSent waits for delivery within its bound.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <functional>

#include "ChildProcess.h"
#include "RecordingHttpServer.h"
#include "TestEnvironment.h"
#include "analytics/GAnalytics.h"

namespace {

using sxtest::HttpRequestRecord;
using sxtest::RecordingHttpServer;

// Points the probe at probeUrl (the test server by default) and the posts at the
// test server, then makes reporting objects that post every 20 ms.
class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The analytics object and its addresses are process-wide.
        SX_RUN_IN_OWN_PROCESS();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(m_server.Started());
    }

    // Sets both addresses through the environment, so each test calls it before it makes its first
    // GAnalytics. An empty probeUrl selects the server's own /probe. The post address is the test
    // server even when the probe is pointed elsewhere, so a message sent in spite of a dead probe
    // would still show up in m_server.
    void PointAt(const QString& probeUrl = QString()) {
        const QString probe = probeUrl.isEmpty() ? m_server.BaseUrl() + "/probe" : probeUrl;
        qputenv("SX_ANALYTICS_PROBE_URL", probe.toUtf8());
        qputenv("SX_ANALYTICS_URL", m_server.BaseUrl().toUtf8());
    }

    // Switching on comes last: setEnabled already sends the probe, as
    // RecentProbeIsReusedByLaterObjects relies on, so the two installation values, the client id
    // and the interval have to be in place by then.
    static void Configure(GAnalytics& analytics, const QString& id, const QString& secret) {
        analytics.setMeasurementId(id);
        analytics.setApiSecret(secret);
        analytics.setClientId("0b6ad1c4-2f0e-4c57-9a43-8d3e0c6f1e21");
        analytics.setSendInterval(20);
        analytics.setEnabled(true);
    }

    RecordingHttpServer m_server;
};

// A body that is not a JSON object gives an empty object here, so a malformed post fails the
// comparisons in the test instead of stopping it.
QJsonObject BodyOf(const HttpRequestRecord& post) {
    return QJsonDocument::fromJson(post.body).object();
}

// A local port nobody listens on.
quint16 ClosedPort() {
    QTcpServer probe;
    // Port 0 lets the system choose a free port. The listener is closed on return, so a later
    // connection to that number is refused at once rather than left to time out.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();  // closed when probe goes
}

}  // namespace

TEST_F(AnalyticsTest, EventsBecomeMeasurementMessages) {
    PointAt();
    GAnalytics analytics;
    Configure(analytics, "G-TEST123456", "secret");
    // Each params value is the whole object expected in the message, so a member too many fails
    // the test as well as a missing one.
    const struct {
        std::function<void(GAnalytics&)> send;
        QJsonObject params;
    } cases[] = {
        {[](GAnalytics& a) { a.sendEvent("index_service"); }, {{"engagement_time_msec", 23}}},
        {[](GAnalytics& a) { a.sendEvent("index_service", QString("start")); },
         {{"action", "start"}, {"engagement_time_msec", 23}}},
        {[](GAnalytics& a) {
             // The caller's engagement_time_msec of 99 must come out as 23: the built-in value
             // wins over one passed under the same key, while n and s go through with their types
             // kept.
             a.sendEvent("ui", QVariantMap{{"engagement_time_msec", 99}, {"n", 7}, {"s", "x"}});
         },
         {{"engagement_time_msec", 23}, {"n", 7}, {"s", "x"}}},
    };
    // The clock is read just before and just after the sendEvent calls, not around the delivery.
    // The stamp must therefore be the time of the event; one taken when the message is posted
    // could fall after afterMs.
    const qint64 beforeMs = QDateTime::currentMSecsSinceEpoch();
    for (const auto& c : cases) {
        c.send(analytics);
    }
    const qint64 afterMs = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(analytics.waitForSent(10000));
    const QList<HttpRequestRecord> posts = m_server.Requests("POST");
    ASSERT_EQ(posts.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject body = BodyOf(posts[i]);
        // QJsonObject returns its keys sorted, so the expected list is alphabetical and does not
        // show the order in which the members were added.
        EXPECT_EQ(body.keys(), (QStringList{"client_id", "events", "timestamp_micros", "user_id"}));
        EXPECT_EQ(body.value("client_id").toString(), "0b6ad1c4-2f0e-4c57-9a43-8d3e0c6f1e21");
        EXPECT_EQ(body.value("user_id"), body.value("client_id"));
        // JSON numbers are read as doubles. Present times in microseconds are near 1.8e15, below
        // 2^53 (about 9.0e15), so the conversion to qint64 is exact.
        const qint64 micros = static_cast<qint64>(body.value("timestamp_micros").toDouble());
        EXPECT_GE(micros, beforeMs * 1000);
        EXPECT_LE(micros, afterMs * 1000);
        // The stamp is a millisecond clock value times 1000, so its last three digits are zero.
        EXPECT_EQ(micros % 1000, 0);
        const QJsonArray events = body.value("events").toArray();
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].toObject().value("name").toString(), i < 2 ? "index_service" : "ui");
        EXPECT_EQ(events[0].toObject().value("params").toObject(), cases[i].params);
    }
    // Three events share the one probe made at switch-on.
    EXPECT_EQ(m_server.Requests("HEAD").size(), 1);
}

TEST_F(AnalyticsTest, NothingIsProbedOrSentWithoutBothInstallationValues) {
    PointAt();
    const struct {
        const char* id;
        const char* secret;
    } cases[] = {{"", ""}, {"G-TEST123456", ""}, {"", "secret"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + "/" + c.secret);
        GAnalytics analytics;
        Configure(analytics, c.id, c.secret);
        analytics.sendEvent("index_service", QString("start"));
        // A wait of 0 ms leaves no time for a delivery, so true means that the event left nothing
        // pending, not that it was sent.
        EXPECT_TRUE(analytics.waitForSent(0));
    }
    // Asked without a method name, so that a probe counts here as well as a post.
    EXPECT_TRUE(m_server.Requests().isEmpty());
}

TEST_F(AnalyticsTest, UnreachableProbeDropsEveryEvent) {
    PointAt(QString("http://127.0.0.1:%1/").arg(ClosedPort()));
    GAnalytics analytics;
    Configure(analytics, "G-TEST123456", "secret");
    analytics.sendEvent("index_service", QString("start"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(analytics.waitForSent(5000));
    EXPECT_GE(timer.elapsed(), 40);  // after its first slice
    // Well under the 5000 ms allowed: once the probe has failed there is nothing left to deliver,
    // and the wait must end early with true.
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(m_server.Requests().isEmpty());
}

TEST_F(AnalyticsTest, RecentProbeIsReusedByLaterObjects) {
    PointAt();
    GAnalytics first;
    Configure(first, "G-TEST123456", "secret");
    ASSERT_EQ(m_server.Requests("HEAD").size(), 1);  // at switch-on, before any event
    EXPECT_EQ(m_server.Requests("HEAD").first().target, "/probe");
    // A separate object in the same process. The probe count stays at 1 below, so the result of a
    // probe is shared between objects and not kept in each one.
    GAnalytics second;
    Configure(second, "G-TEST123456", "secret");
    second.sendEvent("index_service", QString("stop"));
    EXPECT_TRUE(second.waitForSent(10000));
    EXPECT_EQ(m_server.Requests("HEAD").size(), 1);
    // The single post is the second object's "stop"; the first object was given no event.
    EXPECT_EQ(m_server.Requests("POST").size(), 1);
}

TEST_F(AnalyticsTest, WaitForSentIsBoundedWhileTheEndpointHoldsAPost) {
    PointAt();
    // Status 0 makes the server hold the post without an answer, so the message stays undelivered
    // for the whole wait.
    m_server.SetStatuses({0});
    GAnalytics analytics;
    Configure(analytics, "G-TEST123456", "secret");
    analytics.sendEvent("index_service", QString("stop"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(analytics.waitForSent(200));
    // The lower bound shows that the wait used its full 200 ms before giving up; the upper one is
    // wide, to allow for a slow machine.
    EXPECT_GE(timer.elapsed(), 200);
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST(AnalyticsInstanceTest, OneObjectPerProcess) {
    GAnalytics* const analytics = GAnalytics::instance();
    ASSERT_NE(analytics, nullptr);
    EXPECT_EQ(GAnalytics::instance(), analytics);
    // With no parent, no other QObject deletes the shared object along with its children.
    EXPECT_EQ(analytics->parent(), nullptr);
}
