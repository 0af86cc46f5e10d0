// The sxgui program as a real process starts its HTTP programming interface once
// its indexes have loaded: started hidden ("/a", so no question holds the
// loading up) in a data root, service name and port of the test's own, it
// answers a Search over HTTP. Ended by its PID.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>

#include "TestEnvironment.h"

namespace {

constexpr int kBoundMs = 60000;

quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Everything the program could share with another one is its own here.
QProcessEnvironment OwnEnvironment(const QString& root, quint16 port) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString tag = QString("sxguihttp%1").arg(QCoreApplication::applicationPid());
    const struct {
        const char* name;
        QString value;
    } values[] = {{"XDG_DATA_HOME", root + "/data"},
                  {"XDG_CONFIG_HOME", root + "/config"},
                  {"XDG_RUNTIME_DIR", root + "/runtime"},
                  {"SX_SERVICE_NAME", tag},
                  {"SX_SERVICE_PROGRAM", "/nonexistent/sxgui-test-service"},
                  {"SX_INDEX_STAT_NAME", tag},
                  {"SX_SETTINGS_LOCK_KEY", tag},
                  {"SX_RPC_HTTP_PORT", QString::number(port)},
                  {"SX_GUI_SERVICE_WAIT_MS", "200"},
                  {"SX_GUI_LOAD_POLL_MS", "50"},
                  {"QT_QPA_PLATFORM", "offscreen"}};
    for (const auto& value : values) {
        environment.insert(value.name, value.value);
    }
    return environment;
}

// The result object of one Search call, empty when nothing answered.
QJsonObject SearchOverHttp(quint16 port) {
    const QByteArray body = R"({"jsonrpc":"2.0","id":1,"method":"SXRpcServer.Searcher.V1.Search",)"
                            R"("params":{"input":{"pattern":"alpha","filterDir":"/"}}})";
    QProcess curl;
    curl.start("curl", {"-sS", "--max-time", "30", "-H", "Content-Type: application/json",
                        "--data-binary", "@-", QString("http://127.0.0.1:%1/").arg(port)});
    curl.write(body);
    curl.closeWriteChannel();
    curl.waitForFinished(kBoundMs);
    return QJsonDocument::fromJson(curl.readAllStandardOutput())
        .object()
        .value("result")
        .toObject();
}

TEST(SxguiProgramInterfaceTest, TheProgramServesHttpOnceItsIndexesHaveLoaded) {
    const QString root = sxtest::MakeTempDir("sxgui-http");
    for (const char* folder : {"/data", "/config", "/runtime"}) {
        ASSERT_TRUE(QDir().mkpath(root + folder));
    }
    QFile::setPermissions(root + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const quint16 port = FreePort();
    QProcess program;
    program.setProcessEnvironment(OwnEnvironment(root, port));
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(SX_SXGUI_BUILT, {"/a"});
    ASSERT_TRUE(program.waitForStarted(kBoundMs));
    const bool listening = sxtest::WaitUntil(
        [&] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            return probe.waitForConnected(100) || program.state() == QProcess::NotRunning;
        },
        kBoundMs);
    const QJsonObject answer = SearchOverHttp(port);
    const bool running = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished(kBoundMs);
    ASSERT_TRUE(listening && running) << program.readAll().toStdString();
    EXPECT_TRUE(answer.contains("errno")) << program.readAll().toStdString();
    EXPECT_TRUE(answer.value("data").toObject().contains("input"));
}

}  // namespace
