// The JSON-RPC HTTP server answers only clients of its own user: curl run as user
// "nobody" (setpriv) gets 403 and nothing is dispatched, while the same request
// from our own user is served; over IPv4 and, where the machine has it, IPv6.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QHostAddress>
#include <QProcess>

#include "DemoService.h"
#include "StdoutCapture.h"
#include "TestEnvironment.h"
#include "http/QJsonRpcHttpServer.h"

namespace {

// Longer than the 10 seconds curl is given through --max-time, so a server that never answers ends
// curl first and the test sees curl's own exit code.
constexpr int kWaitMs = 15000;
const QByteArray kPing = R"({"jsonrpc":"2.0","method":"demo.service.ping","id":7})";

// The exit code stays -1 when the command could not start or did not finish in time, so a check
// for 0 fails in those cases too.
struct CurlRun {
    int exitCode = -1;
    QByteArray output;
};

class HttpPeerOwnerTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        m_pService = new sxtest::CDemoService(&m_server);
        ASSERT_TRUE(m_server.addService(m_pService));
        const QHostAddress address(QString::fromLatin1(GetParam()));
        // Port 0 lets the system pick a free port, which is why the URL can only be put together
        // after listen() has succeeded. A machine without IPv6 skips the "::1" run here instead of
        // failing it.
        if (!m_server.listen(address, 0)) {
            GTEST_SKIP() << "cannot listen on " << GetParam() << ": "
                         << m_server.errorString().toStdString();
        }
        const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QStringLiteral("[%1]").arg(address.toString())
                                 : address.toString();
        m_qstrUrl = QStringLiteral("http://%1:%2/rpc").arg(host).arg(m_server.serverPort());
    }

    // curl posting kPing, run by prefix (empty: as ourselves).
    CurlRun Curl(const QStringList& prefix) {
        // The -g option keeps curl from reading those brackets as a pattern, and -i puts the
        // status line and headers into the output that the tests compare. The Host header is set
        // by hand, so both address families send the same localhost name.
        const QStringList curl = {"curl",
                                  "-g",
                                  "-s",
                                  "-i",
                                  "--max-time",
                                  "10",
                                  "-H",
                                  "Content-Type: application/json",
                                  "-H",
                                  "Host: localhost:" + QString::number(m_server.serverPort()),
                                  "--data-binary",
                                  QString::fromUtf8(kPing),
                                  m_qstrUrl};
        // The first element is the program to start: curl itself with an empty prefix, otherwise
        // the prefix command, which then runs curl.
        const QStringList command = prefix + curl;
        QProcess process;
        process.start(command.first(), command.mid(1));
        CurlRun run;
        // The server lives in this thread, so a blocking wait for curl would keep it from
        // answering. The wait polls the process state instead.
        if (!process.waitForStarted(kWaitMs) ||
            !sxtest::WaitUntil([&] { return process.state() == QProcess::NotRunning; }, kWaitMs)) {
            return run;
        }
        run.exitCode = process.exitCode();
        run.output = process.readAllStandardOutput();
        return run;
    }

    QJsonRpcHttpServer m_server;
    sxtest::CDemoService* m_pService = nullptr;
    QString m_qstrUrl;
};

TEST_P(HttpPeerOwnerTest, OurOwnUserIsServed) {
    const CurlRun run = Curl({});
    EXPECT_EQ(run.exitCode, 0) << run.output.constData();
    EXPECT_TRUE(run.output.startsWith("HTTP/1.1 200 OK\r\n")) << run.output.constData();
    EXPECT_EQ(m_pService->pings, 1);
}

TEST_P(HttpPeerOwnerTest, AnotherUserGetsForbiddenAndNothingRuns) {
    // Only root may switch to another user id, so an ordinary account skips this test.
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to run a client as another user";
    }
    // Capturing has to start before the request, or the refusal's log line would be missed.
    sxtest::StdoutCapture log;
    // Clearing the groups drops the supplementary groups inherited from root, and "--" ends
    // setpriv's options so that "-g" and the rest reach curl.
    const CurlRun run = Curl({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    EXPECT_EQ(run.exitCode, 0) << run.output.constData();
    // The whole output is compared, so an added header or body would fail. Curl still exits with
    // 0, because an HTTP error status is not a failure to it without -f.
    EXPECT_EQ(run.output, QByteArray("HTTP/1.1 403 Forbidden\r\n\r\n"));
    EXPECT_EQ(m_pService->pings, 0);
    EXPECT_EQ(log.LinesContaining(QStringLiteral("belongs to uid 65534")).size(), 1)
        << log.Lines().join('\n').toStdString();

    // The server goes on serving its own user afterwards.
    EXPECT_TRUE(Curl({}).output.startsWith("HTTP/1.1 200 OK\r\n"));
}

// Test names may hold only letters, digits and underscores, so the addresses cannot serve as
// names; the index picks a readable one.
INSTANTIATE_TEST_SUITE_P(Loopback, HttpPeerOwnerTest, ::testing::Values("127.0.0.1", "::1"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "IPv4" : "IPv6");
                         });

}  // namespace
