// The header-only reachability request with its remembered answer, against the
// recording HTTP server on loopback and a closed port, on a clock the test moves.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include "RecordingHttpServer.h"
#include "system/ReachabilityProbe.h"

namespace {

class ReachabilityProbeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.Started()); }

    int Heads() const { return m_server.Requests("HEAD").size(); }

    sxtest::RecordingHttpServer m_server;
    qint64 m_nowSec = 1000000;
    CReachabilityProbe m_probe{300, [this] { return m_nowSec; }};
};

TEST_F(ReachabilityProbeTest, OneHeadRequestServesTheReuseLength) {
    const QString url = m_server.BaseUrl() + "/";
    EXPECT_TRUE(m_probe.IsReachable(url));
    ASSERT_EQ(Heads(), 1);
    EXPECT_TRUE(m_server.Requests().first().body.isEmpty());

    m_nowSec += 300;
    EXPECT_TRUE(m_probe.IsReachable(url));
    EXPECT_EQ(Heads(), 1);
    m_nowSec += 1;
    EXPECT_TRUE(m_probe.IsReachable(url));
    EXPECT_EQ(Heads(), 2);

    // Another address is asked at once.
    EXPECT_TRUE(m_probe.IsReachable(m_server.BaseUrl() + "/other"));
    EXPECT_EQ(Heads(), 3);
    EXPECT_EQ(m_server.Requests().last().target, QByteArray("/other"));
}

TEST_F(ReachabilityProbeTest, NoAddressAsksNothing) {
    EXPECT_FALSE(m_probe.IsReachable(QString()));
    EXPECT_EQ(m_server.Requests().size(), 0);
}

TEST_F(ReachabilityProbeTest, AClosedPortIsUnreachableWithinTheTimeOuts) {
    const quint16 port = sxtest::ClosedLoopbackPort();
    ASSERT_NE(port, 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(m_probe.IsReachable(url));
    EXPECT_LT(took.elapsed(), 5000);
}

// A server that takes the connection and never answers: the transfer time-out ends
// the request, and the "no" is remembered like a "yes".
TEST_F(ReachabilityProbeTest, ASilentServerIsUnreachableAndAskedOnce) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort());
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(m_probe.IsReachable(url));
    EXPECT_LT(took.elapsed(), 5000);
    ASSERT_TRUE(silent.waitForNewConnection(10000));
    delete silent.nextPendingConnection();

    m_nowSec += 10;
    EXPECT_FALSE(m_probe.IsReachable(url));
    EXPECT_FALSE(silent.waitForNewConnection(200));
}

TEST_F(ReachabilityProbeTest, OnlyWebAddressesAreAsked) {
    EXPECT_FALSE(m_probe.IsReachable(QStringLiteral("file:///etc/hostname")));
}

}  // namespace
