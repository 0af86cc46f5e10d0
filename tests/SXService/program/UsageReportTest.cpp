// The service reports its start and stop to the usage endpoint (a local HTTP
// server here) when the installation's ids are set, and sends nothing at all,
// not even the reachability probe, while they are empty.
#include <QTcpServer>
#include <QTcpSocket>

#include "ServiceProgramTest.h"
#include "TestEnvironment.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"

namespace {

// Records every request (head and body) and answers 204.
class CRecordingHttpServer : public QObject {
public:
    // Listening without a port lets the system pick a free one, which Base() reads back.
    // Connections and requests are handled only while this thread processes events.
    CRecordingHttpServer() {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { Accept(); });
    }
    QString Base() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }
    const QList<QByteArray>& Requests() const { return m_requests; }
    // Counts requests, not occurrences: a request holding part twice still adds one.
    int CountContaining(const QByteArray& part) const {
        int count = 0;
        for (const QByteArray& request : m_requests) {
            count += request.contains(part) ? 1 : 0;
        }
        return count;
    }

private:
    // One newConnection signal can stand for several waiting connections, so the queue is drained
    // until it yields null.
    void Accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, this,
                             [this, socket] { Read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    // TCP may split a request over several reads or deliver two at once, so bytes gather per
    // socket and the loop takes out each complete request, leaving an unfinished rest for the next
    // readyRead.
    void Read(QTcpSocket* socket) {
        QByteArray& pending = m_pending[socket];
        pending += socket->readAll();
        for (;;) {
            const int headEnd = pending.indexOf("\r\n\r\n");
            if (headEnd < 0) {
                return;
            }
            const int length = ContentLength(pending.left(headEnd));
            // The 4 is the blank line that ends the head. With headEnd 120 and a body of 50 a
            // request is complete at 174 bytes; at 150 it waits for more.
            if (pending.size() < headEnd + 4 + length) {
                return;
            }
            m_requests << pending.left(headEnd + 4 + length);
            pending.remove(0, headEnd + 4 + length);
            // The explicit zero length tells a client that keeps the connection open that the
            // answer is over.
            socket->write("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n");
        }
    }
    // A request without the header has no body and is complete at its head. The 15 is the length
    // of "content-length:"; trimmed() drops the '\r' that splitting at '\n' leaves.
    static int ContentLength(const QByteArray& head) {
        for (const QByteArray& line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:")) {
                return line.mid(15).trimmed().toInt();
            }
        }
        return 0;
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
    QList<QByteArray> m_requests;
};

}  // namespace

class UsageReportTest : public CServiceProgramTest {
protected:
    // Must come before the service starts, since a process gets its environment at its start. Both
    // addresses lead to the same server, so a probe is recorded like a report.
    void PointReportsAt(const CRecordingHttpServer& server) {
        m_env.insert(QStringLiteral("SX_ANALYTICS_URL"), server.Base());
        m_env.insert(QStringLiteral("SX_ANALYTICS_PROBE_URL"), server.Base() + "/probe");
    }
};

TEST_F(UsageReportTest, PostsStartAndStopEventsWhenIdsAreSet) {
    CRecordingHttpServer endpoint;
    PointReportsAt(endpoint);
    ASSERT_TRUE(SetSettingValue(kSettingAnalyticsId, QStringLiteral("G-TEST17")));
    ASSERT_TRUE(SetSettingValue(kSettingAnalyticsSecret, QStringLiteral("secret17")));
    ASSERT_TRUE(LaunchService());
    // Matches compact JSON with action as the first parameter.
    const QByteArray start = "\"params\":{\"action\":\"start\"";
    const QByteArray stop = "\"params\":{\"action\":\"stop\"";
    EXPECT_TRUE(sxtest::WaitUntil([&] { return endpoint.CountContaining(start) == 1; }, 20000));
    // A second instance ends at the lock without reporting a start.
    EXPECT_EQ(Run({QStringLiteral("-exec_debug")}).exitCode, 0);

    EXPECT_EQ(Run({QStringLiteral("-t")}).exitCode, 0);
    EXPECT_TRUE(WaitForNoServiceLeft());
    // Counted again once no service process is left, so a start sent by the refused second
    // instance would show up here.
    EXPECT_EQ(endpoint.CountContaining(start), 1);
    EXPECT_EQ(endpoint.CountContaining(stop), 1);
    // One start and one stop make 2; the probe has another path and does not count.
    EXPECT_EQ(
        endpoint.CountContaining("POST /mp/collect?measurement_id=G-TEST17&api_secret=secret17"),
        2);
    EXPECT_EQ(endpoint.CountContaining("\"name\":\"index_service\""), 2);
    EXPECT_FALSE(LogText().contains(QStringLiteral("secret17")));
}

TEST_F(UsageReportTest, SendsNothingWhileIdsAreEmpty) {
    CRecordingHttpServer endpoint;
    PointReportsAt(endpoint);
    ASSERT_TRUE(LaunchService());
    EXPECT_EQ(Run({QStringLiteral("-t")}).exitCode, 0);
    EXPECT_TRUE(WaitForNoServiceLeft());
    // Looks at the whole record instead of searching for events, so a lone probe fails the test
    // too.
    EXPECT_TRUE(endpoint.Requests().isEmpty());
}
