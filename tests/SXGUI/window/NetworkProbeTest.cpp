// The search program's network check: without a probe address nothing is sent;
// with one it asks that address once for the reuse length; a closed port is
// unreachable within the request's time-outs.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>

#include "RecordingHttpServer.h"
#include "settings/SettingAccess.h"
#include "settings/SettingNames.h"
#include "window/NetworkProbe.h"

namespace {

class NetworkProbeTest : public ::testing::Test {
protected:
    void SetUp() override { InitSettings(); }
    void TearDown() override {
        SetProbeUrl(QString());
        ReleaseSettings();
    }

    static void SetProbeUrl(const QString& url) {
        ASSERT_TRUE(SetSettingValue(QString::fromLatin1(kSettingNetworkProbeUrl), url));
    }
};

TEST_F(NetworkProbeTest, WithoutAnAddressNothingIsSent) {
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, 0));
    // No row at all, then an empty one.
    EXPECT_FALSE(IsNetworkReachable());
    SetProbeUrl(QString());
    EXPECT_FALSE(IsNetworkReachable());
    SetProbeUrl(QStringLiteral("  "));
    EXPECT_FALSE(IsNetworkReachable());
    EXPECT_FALSE(listening.waitForNewConnection(200));
}

TEST_F(NetworkProbeTest, AnAnsweringServerIsReachableAndAskedOnce) {
    sxtest::RecordingHttpServer server;
    ASSERT_TRUE(server.Started());
    SetProbeUrl(server.BaseUrl() + "/probe");
    EXPECT_TRUE(IsNetworkReachable());
    EXPECT_TRUE(IsNetworkReachable());
    const QList<sxtest::HttpRequestRecord> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().method, QByteArray("HEAD"));
    EXPECT_EQ(requests.first().target, QByteArray("/probe"));

    // Once the address is gone, nothing is asked and the answer is no.
    SetProbeUrl(QString());
    EXPECT_FALSE(IsNetworkReachable());
    EXPECT_EQ(server.Requests().size(), 1);
}

TEST_F(NetworkProbeTest, AClosedPortIsUnreachable) {
    const quint16 port = sxtest::ClosedLoopbackPort();
    ASSERT_NE(port, 0);
    SetProbeUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    QElapsedTimer took;
    took.start();
    EXPECT_FALSE(IsNetworkReachable());
    EXPECT_LT(took.elapsed(), 5000);
}

}  // namespace
