// The usage-report poster against a real local HTTP server: the form of a post
// (query, headers, body), the connection header while more wait, which answers
// count as delivered, retries on the next tick, the time-out of a post that gets
// no answer, and messages that waited too long.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include "ChildProcess.h"
#include "RecordingHttpServer.h"
#include "TestEnvironment.h"
#include "analytics/GAnalyticsWorker.h"

namespace {

using sxtest::HttpRequestRecord;
using sxtest::RecordingHttpServer;

constexpr int kTickMs = 30;

// QJsonObject keeps its keys sorted, so the same message gives the same bytes each time and the
// tests can compare whole bodies.
QByteArray Compact(const QJsonObject& message) {
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

// A worker posting to the test server every kTickMs once enabled.
class WorkerTest : public ::testing::Test {
protected:
    // m_worker is a member and so already constructed when the address is put into the environment
    // here. The tests work because the worker reads the address after its construction; reading it
    // in the constructor would miss the test server.
    void SetUp() override {
        SX_RUN_IN_OWN_PROCESS();
        ASSERT_TRUE(m_server.Started());
        qputenv("SX_ANALYTICS_URL", m_server.BaseUrl().toUtf8());
        m_worker.setMeasurementId("G-TEST123456");
        // The secret contains & and = on purpose, for the escaping check in the first test.
        m_worker.setApiSecret("s&cret=1");
        m_worker.setSendInterval(kTickMs);
    }

    // The outcome of the wait is not returned. On a time-out the list is simply shorter than
    // count, and it can also be longer, so callers assert its size before they index it.
    QList<HttpRequestRecord> WaitForPosts(int count, int timeoutMs = 10000) {
        sxtest::WaitUntil([&]() { return m_server.Requests("POST").size() >= count; }, timeoutMs);
        return m_server.Requests("POST");
    }

    bool WaitForEmptyQueue() {
        return sxtest::WaitUntil([&]() { return m_worker.isQueueEmpty(); });
    }

    // Declared before the worker, so it is destroyed after it: the server is still there while the
    // worker is taken down.
    RecordingHttpServer m_server;
    GAnalyticsWorker m_worker;
};

}  // namespace

TEST_F(WorkerTest, PostCarriesQueryHeadersAndCompactBody) {
    const QJsonObject message{{"client_id", "c"}, {"events", QJsonArray{QJsonObject{{"n", 1}}}}};
    // Queued while the worker is still disabled; the message has to wait there until enable(true).
    m_worker.enqueueMessage(message);
    m_worker.enable(true);
    const QList<HttpRequestRecord> posts = WaitForPosts(1);
    ASSERT_EQ(posts.size(), 1);
    const HttpRequestRecord& post = posts.first();
    // The secret's delimiters are escaped, so it cannot add query members.
    EXPECT_EQ(post.target, "/mp/collect?measurement_id=G-TEST123456&api_secret=s%26cret%3D1");
    EXPECT_EQ(post.headers.value("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(post.headers.value("user-agent"),
              QString("%1/%2")
                  .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion())
                  .toUtf8());
    // No second message waits behind this one, so the worker asks for the connection to be closed.
    EXPECT_EQ(post.headers.value("connection").toLower(), "close");
    EXPECT_EQ(post.body, Compact(message));
    EXPECT_EQ(post.headers.value("content-length").toInt(), post.body.size());
    // The server can record a post before the worker has dealt with the answer, so the queue is
    // waited for instead of being checked at once.
    EXPECT_TRUE(WaitForEmptyQueue());
}

TEST_F(WorkerTest, ConnectionIsKeptAliveWhileMoreMessagesWait) {
    const QJsonObject first{{"n", 1}};
    const QJsonObject second{{"n", 2}};
    m_worker.enqueueMessage(first);
    // Both messages are queued before the worker is enabled, so the second is certain to be
    // waiting when the first is posted. Enabling earlier would make the connection header of the
    // first post a matter of timing.
    m_worker.enqueueMessage(second);
    m_worker.enable(true);
    const QList<HttpRequestRecord> posts = WaitForPosts(2);
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[0].body, Compact(first));
    EXPECT_EQ(posts[0].headers.value("connection").toLower(), "keep-alive");
    EXPECT_EQ(posts[1].body, Compact(second));
    EXPECT_EQ(posts[1].headers.value("connection").toLower(), "close");
}

TEST_F(WorkerTest, OnlySuccessAnswersDeliverOthersAreRetried) {
    // Each list holds the server's answers in turn and ends with the one that delivers, so the
    // number of posts equals the length of the list. 200, 204 and 299 sample the success range; a
    // 302 is treated like 400 or 500, as not delivered. For {500, 404, 201} the same message is
    // posted three times.
    const struct {
        QList<int> statuses;
        int posts;  // until delivered
    } cases[] = {
        {{204}, 1}, {{200}, 1}, {{299}, 1}, {{400, 204}, 2}, {{302, 204}, 2}, {{500, 404, 201}, 3},
    };
    // The server keeps the requests of all cases, so seen counts those already checked and
    // mid(seen) leaves the new ones. It grows 1, 2, 3, 5, 7, 10; the {400, 204} case, for example,
    // starts at mid(3) and finds two posts.
    int seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statuses.first());
        m_server.SetStatuses(c.statuses);
        const QJsonObject message{{"case", c.statuses.first()}};
        m_worker.enqueueMessage(message);
        m_worker.enable(true);
        ASSERT_TRUE(WaitForEmptyQueue());
        const QList<HttpRequestRecord> posts = m_server.Requests("POST").mid(seen);
        ASSERT_EQ(posts.size(), c.posts);
        for (const HttpRequestRecord& post : posts) {
            // A retry must repeat the message unchanged.
            EXPECT_EQ(post.body, Compact(message));
        }
        seen += posts.size();
    }
}

TEST_F(WorkerTest, PostWithoutAnswerIsGivenUpAndRetried) {
    // Set after the worker was constructed but before it is enabled, so the time-out must not be
    // read in the constructor. 300 ms keeps the test short.
    qputenv("SX_ANALYTICS_POST_TIMEOUT_MS", "300");
    m_server.SetStatuses({0, 204});  // the first post gets no answer at all
    const QJsonObject message{{"n", 1}};
    m_worker.enqueueMessage(message);
    m_worker.enable(true);
    const QList<HttpRequestRecord> posts = WaitForPosts(2);
    // The first post is abandoned after its time-out with the message still queued; a later tick
    // posts it again, and the 204 then empties the queue.
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[1].body, Compact(message));
    EXPECT_TRUE(WaitForEmptyQueue());
}

TEST_F(WorkerTest, MessagesOlderThanFourHoursAreDroppedWithoutARequest) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 fourHoursMs = 4LL * 3600 * 1000;
    const QJsonObject stale{{"n", "stale"}};
    const QJsonObject old{{"n", "old but in time"}};
    const QJsonObject fresh{{"n", "fresh"}};
    // The second argument is the time the message counts from. The limit is 4 * 3600 * 1000 =
    // 14,400,000 ms: this message is one second past it, while the next is a full minute inside
    // it, so that a slow run does not push that one over the limit too.
    m_worker.enqueueMessage(stale, now.addMSecs(-fourHoursMs - 1000));
    m_worker.enqueueMessage(old, now.addMSecs(-fourHoursMs + 60000));
    m_worker.enqueueMessage(fresh);
    m_worker.enable(true);
    // An empty queue does not mean that all were delivered here: the stale message leaves the
    // queue by being dropped, which is why the posts are counted below.
    ASSERT_TRUE(WaitForEmptyQueue());
    const QList<HttpRequestRecord> posts = m_server.Requests("POST");
    ASSERT_EQ(posts.size(), 2);
    // The two remaining messages go out in the order they were queued; the dropped one in front
    // does not hold them up.
    EXPECT_EQ(posts[0].body, Compact(old));
    EXPECT_EQ(posts[1].body, Compact(fresh));
}

TEST_F(WorkerTest, NothingIsPostedWhileSwitchedOff) {
    m_worker.enqueueMessage(QJsonObject{{"n", 1}});
    m_worker.enable(true);
    // Switched off again at once, before the first 30 ms tick can be handled, so the message must
    // still be in the queue.
    m_worker.enable(false);
    // 300 ms covers about ten ticks, enough for a timer left running to show itself with a
    // request.
    EXPECT_FALSE(sxtest::WaitUntil([&]() { return !m_server.Requests().isEmpty(); }, 300));
    // Switching off keeps the queue: the same message is delivered after the worker is enabled
    // again.
    m_worker.enable(true);
    EXPECT_TRUE(WaitForEmptyQueue());
}
